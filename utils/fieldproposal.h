#ifndef FIELDPROPOSAL_H
#define FIELDPROPOSAL_H

#include <QString>

// A field the program fills from what it knows (the project's name, the build path...)
// until the user edits it: a proposal replaces the field's text only while the field is
// empty or still holds the last proposal. A field holding anything else was edited by the
// user and is kept until it is emptied. A held field (values loaded from a settings file,
// empty ones too) takes no proposal until it is released.
class FieldProposal {
public:
    // Whether the field, now holding current, is to take proposal; when it is, proposal
    // becomes the last one.
    bool offer(const QString &current, const QString &proposal);
    // Keeps the field's text, whatever it holds, from later proposals.
    void hold();
    // Lets proposals in again, by the rule above.
    void release();

    QString last() const;

private:
    QString lastProposal;
    bool held = false;
};

#endif // FIELDPROPOSAL_H
