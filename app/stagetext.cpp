#include "stagetext.h"

#include <QCoreApplication>

QString stageText(BuilderInstance::BuilderStage stage)
{
    switch (stage) {
    case BuilderInstance::PreparingSources:
        return QCoreApplication::translate("BuildWizard", "Preparing sources");
    case BuilderInstance::BuildingManifest:
        return QCoreApplication::translate("BuildWizard", "Building manifest file");
    case BuilderInstance::BuildingRepository:
        return QCoreApplication::translate("BuildWizard", "Building repository");
    case BuilderInstance::ExportingBundle:
        return QCoreApplication::translate("BuildWizard", "Exporting bundle file");
    case BuilderInstance::BuildingExecutable:
        return QCoreApplication::translate("BuildWizard", "Building executable");
    }
    return QString();
}

int stageCount(bool buildExecutable)
{
    return buildExecutable ? BuilderInstance::BuildingExecutable : BuilderInstance::ExportingBundle;
}
