#include "sourcerecord.h"

#include "builderinstance.h"

BuildSettings::Source sourceOf(const BuilderInstance &builder, int id)
{
    BuildSettings::Source source;
    source.type = builder.getSourceType(id);
    source.location = builder.getSourceLocation(id);
    source.version = builder.getSourceVersion(id);
    source.commands = builder.getSourceCommands(id);
    source.sha256 = builder.getSourceSha256(id);
    source.dest = builder.getSourceDest(id);
    return source;
}

void setSource(BuilderInstance &builder, int id, const BuildSettings::Source &source)
{
    builder.setSourceType(id, source.type);
    builder.setSourceLocation(id, source.location);
    builder.setSourceVersion(id, source.version);
    builder.setSourceCommands(id, source.commands);
    builder.setSourceSha256(id, source.sha256);
    builder.setSourceDest(id, source.dest);
}
