#include "buildwatch.h"

BuildWatch::BuildWatch(BuilderInstance *builder)
{
    connect(builder, &BuilderInstance::builder_staged, this,
        [this](BuilderInstance::BuilderStage stage) {
            events << QStringLiteral("stage %1").arg(static_cast<int>(stage));
        });
    connect(builder, &BuilderInstance::builder_error, this,
        [this](BuilderInstance::BuilderErrorCode code) {
            events << QStringLiteral("error %1").arg(static_cast<int>(code));
            errors << static_cast<int>(code);
        });
    connect(builder, &BuilderInstance::builder_finished, this, [this]() {
        events << QStringLiteral("finished");
        ++finishedCount;
    });
    connect(builder, &BuilderInstance::output_updated, this, [this]() { ++outputUpdates; });
}

void BuildWatch::clear()
{
    events.clear();
    errors.clear();
    finishedCount = 0;
    outputUpdates = 0;
}
