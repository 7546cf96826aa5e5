/*
 * Holds a complete small qmake project as string literals and writes it out below a given root
 * through writeTree(). The four sub-projects share their settings through common.pri, and between
 * them they cover a shared library, a static library, a plugin loaded at run time and a program
 * that uses all three. The result is false as soon as one folder or file cannot be written.
 */
#include "testqmakeprojects.h"
#include "testfiles.h"

// PREFIX falls back to /usr/local only while it is empty, so a value given on qmake's command line
// wins: PREFIX=/opt puts greeter in /opt/bin and the plugin in /opt/plugins. The program looks for
// ../plugins/libhello.so from its own folder, so those two target paths must stay siblings, and
// TARGET = hello must match the file name.
bool writeSubdirsSample(const QString &root)
{
    // app.depends names core and util because greeter links against both in the build tree; the
    // plugin is absent there since it is opened only at run time. Its function is extern "C" so
    // that resolve() finds it by its plain name. In the sources below, \n ends a line of the
    // written file, while \\n leaves an escape for the compiler of that file to read.
    return writeTree(root,
        {
            { QStringLiteral("top.pro"),
                "TEMPLATE = subdirs\n"
                "SUBDIRS = core util plugin app\n"
                "app.depends = core util\n" },
            { QStringLiteral("common.pri"),
                "QT = core\n"
                "CONFIG += c++11\n"
                "isEmpty(PREFIX): PREFIX = /usr/local\n"
                "BINDIR = $$PREFIX/bin\n" },
            { QStringLiteral("core/core.pro"),
                "include(../common.pri)\n"
                "TEMPLATE = lib\n"
                "TARGET = core\n"
                "SOURCES = core.cpp\n" },
            { QStringLiteral("core/core.cpp"),
                "const char *coreGreeting() { return \"core library says hello\"; }\n" },
            { QStringLiteral("util/util.pro"),
                "include(../common.pri)\n"
                "TEMPLATE = lib\n"
                "CONFIG += staticlib\n"
                "TARGET = util\n"
                "SOURCES = util.cpp\n"
                "target.path = $$PREFIX/lib\n"
                "INSTALLS += target\n" },
            { QStringLiteral("util/util.cpp"), "int utilNumber() { return 42; }\n" },
            { QStringLiteral("plugin/plugin.pro"),
                "include(../common.pri)\n"
                "TEMPLATE = lib\n"
                "CONFIG += plugin\n"
                "TARGET = hello\n"
                "SOURCES = hello.cpp\n"
                "unix {\n"
                "    target.path = $$PREFIX/plugins\n"
                "    INSTALLS += target\n"
                "}\n" },
            { QStringLiteral("plugin/hello.cpp"),
                "extern \"C\" const char *pluginGreeting() { return \"hello plugin says hello\"; "
                "}\n" },
            { QStringLiteral("app/app.pro"),
                "include(../common.pri)\n"
                "TEMPLATE = app\n"
                "TARGET = greeter\n"
                "SOURCES = main.cpp\n"
                "LIBS += -L$$OUT_PWD/../core -lcore $$OUT_PWD/../util/libutil.a\n"
                "PRE_TARGETDEPS += $$OUT_PWD/../util/libutil.a\n"
                "win32: target.path = C:/Greeter\n"
                "else: target.path = $$BINDIR\n"
                "INSTALLS += target\n" },
            { QStringLiteral("app/main.cpp"),
                "#include <QCoreApplication>\n"
                "#include <QLibrary>\n"
                "#include <cstdio>\n"
                "const char *coreGreeting();\n"
                "int utilNumber();\n"
                "int main(int argc, char *argv[])\n"
                "{\n"
                "    QCoreApplication app(argc, argv);\n"
                "    std::printf(\"%s\\nutil says %d\\n\", coreGreeting(), utilNumber());\n"
                "    QLibrary plugin(QCoreApplication::applicationDirPath() + "
                "QStringLiteral(\"/../plugins/libhello.so\"));\n"
                "    using Greeting = const char *(*)();\n"
                "    auto greeting = "
                "reinterpret_cast<Greeting>(plugin.resolve(\"pluginGreeting\"));\n"
                "    if (!greeting) {\n"
                "        std::printf(\"no plugin: %s\\n\", qPrintable(plugin.errorString()));\n"
                "        return 1;\n"
                "    }\n"
                "    std::printf(\"%s\\n\", greeting());\n"
                "    return 0;\n"
                "}\n" },
        });
}
