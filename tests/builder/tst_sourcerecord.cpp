#include "builderinstance.h"
#include "sourcerecord.h"

#include <QtTest>

// A source as one record: every field given with setSource() is what the builder's
// getters and sourceOf() give back, for each kind of source, also when a source of
// another kind is given a new one (a script keeps its location as a file name).

using Source = BuildSettings::Source;
Q_DECLARE_METATYPE(Source)

namespace {

Source full(BuilderInstance::SourceType type, const QString &location)
{
    Source s;
    s.type = type;
    s.location = location;
    s.version = QStringLiteral("v2.1");
    s.commands = QStringLiteral("echo one\necho two");
    s.sha256 = QString(64, QLatin1Char('a'));
    s.dest = QStringLiteral("third/party");
    return s;
}

} // namespace

class tst_SourceRecord : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
};

void tst_SourceRecord::roundTrip_data()
{
    QTest::addColumn<Source>("before"); // the source's fields before; UnknownSource: new
    QTest::addColumn<Source>("source");

    const Source none;
    QTest::newRow("archive") << none
                             << full(BuilderInstance::ArchiveSource, "https://x.example/a.tar.gz");
    QTest::newRow("git") << none << full(BuilderInstance::GitSource, "file:///home/u/demo");
    QTest::newRow("file") << none << full(BuilderInstance::FileSource, "/home/u/data.bin");
    QTest::newRow("script") << none << full(BuilderInstance::ScriptSource, "configure");
    QTest::newRow("shell") << none << full(BuilderInstance::ShellSource, "setup.sh");
    QTest::newRow("patch") << none << full(BuilderInstance::PatchSource, "/home/u/fix.patch");
    QTest::newRow("directory") << none << full(BuilderInstance::DirectorySource, "/home/u/src");
    QTest::newRow("git source made a script") << full(BuilderInstance::GitSource,
        "file:///home/u/demo") << full(BuilderInstance::ScriptSource, "configure");
    QTest::newRow("script made a directory") << full(BuilderInstance::ScriptSource,
        "configure") << full(BuilderInstance::DirectorySource, "/home/u/src");
    QTest::newRow("fields emptied")
        << full(BuilderInstance::ArchiveSource, "https://x.example/a") << [] {
               Source s;
               s.type = BuilderInstance::ArchiveSource;
               s.location = QStringLiteral("https://x.example/b");
               return s;
           }();
}

void tst_SourceRecord::roundTrip()
{
    QFETCH(Source, before);
    QFETCH(Source, source);

    BuilderInstance builder;
    const int module = builder.addModule();
    const int other = builder.addSource(module);
    const int id = builder.addSource(module);
    setSource(builder, other, full(BuilderInstance::FileSource, "/home/u/other"));
    if (before.type != BuilderInstance::UnknownSource)
        setSource(builder, id, before);
    setSource(builder, id, source);

    QCOMPARE(builder.getSourceType(id), source.type);
    QCOMPARE(builder.getSourceLocation(id), source.location);
    QCOMPARE(builder.getSourceVersion(id), source.version);
    QCOMPARE(builder.getSourceCommands(id), source.commands);
    QCOMPARE(builder.getSourceSha256(id), source.sha256);
    QCOMPARE(builder.getSourceDest(id), source.dest);
    QVERIFY(sourceOf(builder, id) == source);
    // The other source of the module is left as it was.
    QVERIFY(sourceOf(builder, other) == full(BuilderInstance::FileSource, "/home/u/other"));
}

QTEST_GUILESS_MAIN(tst_SourceRecord)
#include "tst_sourcerecord.moc"
