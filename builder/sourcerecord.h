#ifndef SOURCERECORD_H
#define SOURCERECORD_H

#include "buildsettings.h"

class BuilderInstance;

// A source of the builder's module as one record, and back: the one place that knows the
// six fields a source has, for the settings, the wizard's source table and its dialog.

// The source id of builder as a record.
BuildSettings::Source sourceOf(const BuilderInstance &builder, int id);
// Gives source id of builder every field of source; the type first, as it decides where
// the location is kept.
void setSource(BuilderInstance &builder, int id, const BuildSettings::Source &source);

#endif // SOURCERECORD_H
