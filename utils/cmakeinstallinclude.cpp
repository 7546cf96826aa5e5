#include "cmakeinstallinclude.h"

#include <QRegularExpression>

QString CmakeInstallInclude::fileName()
{
    return QStringLiteral("crateforge-install.cmake");
}

bool CmakeInstallInclude::isTargetName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z0-9_.+-]+\z)"));
    return plain.match(name).hasMatch();
}

bool CmakeInstallInclude::lines(const QStringList &targets, QStringList *lines)
{
    lines->clear();
    QStringList quoted;
    for (const QString &target : targets) {
        if (!isTargetName(target))
            return false;
        // Plain names only, quoted all the same.
        quoted << QLatin1Char('"') + target + QLatin1Char('"');
    }
    if (quoted.isEmpty())
        return true;
    // CMake reads the file after each project() call, before the project adds its targets:
    // the rules are deferred to the end of the top folder, once only, when every target
    // exists (install() takes targets of other folders since CMake 3.13).
    *lines = QStringList {
        QStringLiteral("# Written by Crateforge: installs targets the project itself does not."),
        QStringLiteral("get_property(crateforge_installing GLOBAL PROPERTY CRATEFORGE_INSTALL)"),
        QStringLiteral("if(NOT crateforge_installing)"),
        QStringLiteral("  set_property(GLOBAL PROPERTY CRATEFORGE_INSTALL TRUE)"),
        QStringLiteral("  function(crateforge_install)"),
        QStringLiteral("    foreach(target IN ITEMS %1)").arg(quoted.join(QLatin1Char(' '))),
        QStringLiteral("      if(TARGET \"${target}\")"),
        QStringLiteral("        install(TARGETS \"${target}\" RUNTIME DESTINATION bin "
                       "LIBRARY DESTINATION lib)"),
        QStringLiteral("      else()"),
        QStringLiteral("        message(WARNING \"Crateforge: the project has no target "
                       "${target} to install\")"),
        QStringLiteral("      endif()"),
        QStringLiteral("    endforeach()"),
        QStringLiteral("  endfunction()"),
        QStringLiteral("  cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" "
                       "CALL crateforge_install)"),
        QStringLiteral("endif()"),
    };
    return true;
}
