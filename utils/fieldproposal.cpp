#include "fieldproposal.h"

bool FieldProposal::offer(const QString &current, const QString &proposal)
{
    if (held || (!current.isEmpty() && current != lastProposal))
        return false;
    lastProposal = proposal;
    return true;
}

void FieldProposal::hold()
{
    held = true;
}

void FieldProposal::release()
{
    held = false;
}

QString FieldProposal::last() const
{
    return lastProposal;
}
