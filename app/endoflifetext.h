#ifndef ENDOFLIFETEXT_H
#define ENDOFLIFETEXT_H

#include "runtimeentry.h"

#include <QString>

// What the wizard and the headless build say of an installed runtime branch at end of life
// (entry.atEndOfLife()), from the note its deployment carries.

// The mark after the branch in a list: "end of life: " and the note, shortened to a few
// words, or "end of life, replaced by ID//BRANCH" when another ref replaces it.
QString endOfLifeMark(const RuntimeEntry &entry);
// The whole story, for a tooltip or a question: what end of life means, the note in full
// and what replaces the branch.
QString endOfLifeDetail(const RuntimeEntry &entry);
// The headless build's warning about building on runtime//branch, one line without its end.
QString endOfLifeWarning(const QString &runtime, const QString &branch, const RuntimeEntry &entry);

#endif // ENDOFLIFETEXT_H
