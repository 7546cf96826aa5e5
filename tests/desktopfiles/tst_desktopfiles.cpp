// The generated desktop entry, AppStream metainfo and icon, and the set of files the build
// installs.
#include "appicon.h"
#include "appmetainfo.h"
#include "desktopentry.h"
#include "desktopfileset.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <sys/stat.h>

// Makes the picked icon in a folder and returns its path; empty when it could not.
using MakeIcon = QString (*)(const QString &dir);
// QTest::addColumn() and QFETCH need a registered metatype for each column type, so both of these
// stand at global scope, outside the unnamed namespace. MakeIcon is a plain function pointer, so
// only a lambda without captures converts to it.
Q_DECLARE_METATYPE(MakeIcon)
Q_DECLARE_METATYPE(DesktopFileSet::Result)

namespace {

// Expected values below are derived from this ID: its last part, "demo", is the fallback name, and
// the part before it, "com.example", is the fallback developer ID. Changing it means changing
// those rows too.
const QString appId = QStringLiteral("com.example.demo");

// The [Desktop Entry] group as key → raw value; a line that is neither the group header,
// a comment nor key=value lands under the key "!malformed".
QMultiMap<QString, QString> entryLines(const QByteArray &text)
{
    // A multimap keeps a key that was written twice, so keys() lists it twice and the comparison
    // with the expected key list fails. A plain map would hide the repeat.
    QMultiMap<QString, QString> keys;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    // The key part cannot contain "=", so the split falls at the first one: "Name=Evil Exec=rm -rf
    // ~" gives the key Name and the value "Evil Exec=rm -rf ~". A key with other characters, such
    // as a locale in brackets, counts as malformed.
    const QRegularExpression keyLine(QStringLiteral("^([A-Za-z0-9-]+)=(.*)$"));
    for (const QString &line : lines) {
        // A repeated group header is skipped here as well, so callers that care about repeats must
        // count it in the raw text. The empty line comes from the split after the final line
        // break.
        if (line.isEmpty() || line == QLatin1String("[Desktop Entry]"))
            continue;
        const QRegularExpressionMatch m = keyLine.match(line);
        if (m.hasMatch())
            keys.insert(m.captured(1), m.captured(2));
        else
            keys.insert(QStringLiteral("!malformed"), line);
    }
    return keys;
}

// Element name → texts of an XML document; an XML error lands under "!error".
QMultiMap<QString, QString> xmlElements(const QByteArray &xml)
{
    // As in entryLines(), repeats are kept, so an element written twice shows up twice in keys().
    QMultiMap<QString, QString> elements;
    QXmlStreamReader r(xml);
    // An XML error also makes atEnd() true, so the loop stops on a broken document with what was
    // read so far. Only the hasError() check after it tells that from a complete one.
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The name is copied because readElementText() below moves the reader on, after which
        // r.name() no longer refers to this element.
        const QString name = r.name().toString();
        QString attributes;
        // Attributes are joined in document order with a blank before each one; the leading blank
        // is trimmed on insertion, leaving for example "type=desktop-application".
        for (const QXmlStreamAttribute &a : r.attributes())
            attributes += QStringLiteral(" %1=%2").arg(a.name(), a.value());
        // Elements that hold others are kept by their attributes.
        if (name == QLatin1String("component") || name == QLatin1String("description")
            || name == QLatin1String("svg"))
            elements.insert(name, attributes.trimmed());
        else
            elements.insert(name, r.readElementText(QXmlStreamReader::IncludeChildElements));
    }
    if (r.hasError())
        elements.insert(QStringLiteral("!error"), r.errorString());
    return elements;
}

// Each element's text by its path below the root ("developer/name") and each attribute as
// path@name ("release@version").
QMap<QString, QString> xmlPaths(const QByteArray &xml)
{
    // A path holds one value, so the last of several equal elements wins. This map can therefore
    // not tell how many releases a document has.
    QMap<QString, QString> paths;
    // The open elements from the root inwards. The root sits at index 0 and mid(1) drops it, so
    // component, releases, release gives "releases/release"; attributes of the root itself land
    // under "@name".
    QStringList stack;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            stack.append(r.name().toString());
            const QString path = stack.mid(1).join(QLatin1Char('/'));
            // An element without text has no entry of its own and shows up only through its
            // attributes, as with "content_rating@type".
            for (const QXmlStreamAttribute &a : r.attributes())
                paths.insert(path + QLatin1Char('@') + a.name(), a.value().toString());
        } else if (token == QXmlStreamReader::Characters && !r.isWhitespace()) {
            // Text made only of white space is left out, otherwise the indentation between child
            // elements would give their parent a text entry.
            paths.insert(stack.mid(1).join(QLatin1Char('/')), r.text().toString());
        } else if (token == QXmlStreamReader::EndElement) {
            // Each end tag removes the element its start tag added, so the stack again names the
            // parent when the next sibling starts.
            stack.removeLast();
        }
    }
    // The paths read before the error are still returned, so a caller must look for "!error"
    // before it concludes anything from a path being absent.
    if (r.hasError())
        paths.insert(QStringLiteral("!error"), r.errorString());
    return paths;
}

using PathValues = QMap<QString, QString>;

// The colour is opaque, so tests can tell picture from padding by alpha alone: 255 inside the
// picture, 0 in the bands added to make it square.
QImage filledImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    return image;
}

// PNG stores its integers with the highest byte first. The shifts run 24, 16, 8, 0, so 300 (0x12c)
// becomes the bytes 00 00 01 2c.
QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

// One PNG chunk: length, type, data and the CRC-32 of type and data.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    // Type and data are joined first because the checksum covers both; the length field stays
    // outside it.
    const QByteArray body = type + data;
    // CRC-32 starts with all bits set and is inverted at the end, which is why ~crc is written
    // below.
    quint32 crc = 0xffffffffU;
    for (const char byte : body) {
        crc ^= quint8(byte);
        // Works from the lowest bit up. The subtraction gives a mask of all ones when the lowest
        // bit is set and zero otherwise, so the polynomial is applied only for a set bit, without
        // a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320U & (0U - (crc & 1U)));
    }
    // The length counts the data alone, without the four type bytes: a header chunk with 13 data
    // bytes says 13.
    return bigEndian32(quint32(data.size())) + body + bigEndian32(~crc);
}

// A PNG of a few dozen bytes whose header declares width × height pixels (RGBA); its image
// data is cut short, which a reader only finds once it decodes.
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    // The length 5 is given because the literal contains zero bytes, and without it QByteArray
    // would stop at the first one. Two sizes of 4 bytes plus these 5 make the 13 bytes a PNG
    // header must have.
    const QByteArray header
        = bigEndian32(width) + bigEndian32(height) + QByteArray("\x08\x06\0\0\0", 5);
    // The checksums are computed for real, so a reader accepts the header and learns the declared
    // size; nothing but that size is meant to get the file refused.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
        + pngChunk("IDAT", QByteArray::fromHex("789c030000000001")) + pngChunk("IEND", {});
}

QByteArray filledPng()
{
    // The buffer writes straight into this array. The format has to be named when saving, as a
    // buffer has no file name to take it from.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    filledImage(8, 8).save(&buffer, "PNG");
    return bytes;
}

QString fifoIcon(const QString &dir, const QString &name)
{
    // An empty result means the FIFO could not be made. The caller must check for it, since an
    // empty icon path means that no icon was picked. Mode 0600 lets the owner read and write it.
    const QString path = dir + QLatin1Char('/') + name;
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

} // namespace

// Runs the generators and DesktopFileSet::write() on tables of input and reads the results back
// with the parsers above. Qt Test finds the slots by name: a slot ending in _data fills the table,
// and the slot without that ending then runs once per row, fetching the columns by name. The slots
// share no members, and those that write files each make their own temporary folder, so they can
// run alone or in any order.
class TestDesktopFiles : public QObject {
    Q_OBJECT

private slots:
    void desktopEntry_data();
    void desktopEntry();
    void execValue_data();
    void execValue();
    void metainfo_data();
    void metainfo();
    void metainfoStoreFields_data();
    void metainfoStoreFields();
    void exportSizes_data();
    void exportSizes();
    void scaledIsSquareAndCentred();
    void initial_data();
    void initial();
    void generatedSvgIsWellFormed();
    void fileSet_data();
    void fileSet();
    void appDataRename_data();
    void appDataRename();
    void fileSetPngSizes();
    void fileSetRefusals_data();
    void fileSetRefusals();
    void iconThatCannotBeUsed_data();
    void iconThatCannotBeUsed();
    void largestPictureAllowed();
    void fileSetDoesNotFollowLinks();
};

void TestDesktopFiles::desktopEntry_data()
{
    // Column names must match the QFETCH() variables in desktopEntry() exactly, and each row must
    // give its values in this order.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("expectedName"); // the raw values, as written
    QTest::addColumn<QString>("expectedComment"); // empty: no Comment key
    QTest::addColumn<QString>("expectedCategories");

    QTest::newRow("plain") << "Demo Viewer"
                           << "Shows demos"
                           << "Graphics"
                           << "Demo Viewer"
                           << "Shows demos"
                           << "Graphics;";
    // A run of line breaks and tabs becomes a single blank, so "\r\n" gives one blank and not two.
    // The texts that look like keys or a group header then stay inside the values of Name and
    // Comment.
    QTest::newRow("line breaks cannot start keys") << "Evil\nExec=rm -rf ~"
                                                   << "a\r\n[Desktop Entry]\nHidden=true\tx"
                                                   << "Utility"
                                                   << "Evil Exec=rm -rf ~"
                                                   << "a [Desktop Entry] Hidden=true x"
                                                   << "Utility;";
    // Each backslash in the input is written as two. Left single, the last two characters of
    // "C:\demo\n" would be read back as a line break.
    QTest::newRow("backslashes escaped") << "C:\\demo\\n"
                                         << "\\s start"
                                         << "Office"
                                         << "C:\\\\demo\\\\n"
                                         << "\\\\s start"
                                         << "Office;";
    QTest::newRow("markup and ampersands stay text") << "<b>Tom & Jerry</b>"
                                                     << "a < b && c > d"
                                                     << "Game"
                                                     << "<b>Tom & Jerry</b>"
                                                     << "a < b && c > d"
                                                     << "Game;";
    // The last letter of the summary lies outside the Basic Multilingual Plane and takes two
    // UTF-16 units, so a cleaner that works unit by unit must keep both.
    QTest::newRow("non-ASCII") << "Café ☕ 日本語"
                               << "Ünïcödé 𝔘"
                               << "Education"
                               << "Café ☕ 日本語"
                               << "Ünïcödé 𝔘"
                               << "Education;";
    // Unlike line breaks, these characters vanish without leaving a blank: "a", 0x01, "b" becomes
    // "ab". Of the escape sequence only the escape character goes and "[31m" remains. The literal
    // is split in two because "b" would otherwise be read as another hex digit of \x01.
    QTest::newRow("control characters dropped, blanks trimmed") << QStringLiteral(
        "  a\x01"
        "b\x7f ") << QStringLiteral("\x1b[31mred") << "System"
                                                                << "ab"
                                                                << "[31mred"
                                                                << "System;";
    // A summary of blanks is empty once trimmed, and then the Comment key is left out altogether
    // rather than written without a value.
    QTest::newRow("empty name: the ID's last part, no comment") << ""
                                                                << "  "
                                                                << "Utility"
                                                                << "demo"
                                                                << ""
                                                                << "Utility;";
    QTest::newRow("audio needs AudioVideo") << "x"
                                            << "y"
                                            << "Audio"
                                            << "x"
                                            << "y"
                                            << "Audio;AudioVideo;";
    // A category that is not known is replaced as a whole by Utility, not cleaned up, so neither
    // its semicolon nor its line break reaches the file.
    QTest::newRow("unknown category") << "x"
                                      << "y"
                                      << "Utility;\nHidden=true"
                                      << "x"
                                      << "y"
                                      << "Utility;";
    QTest::newRow("empty category") << "x"
                                    << "y"
                                    << ""
                                    << "x"
                                    << "y"
                                    << "Utility;";
}

void TestDesktopFiles::desktopEntry()
{
    QFETCH(QString, name);
    QFETCH(QString, summary);
    QFETCH(QString, category);
    QFETCH(QString, expectedName);
    QFETCH(QString, expectedComment);
    QFETCH(QString, expectedCategories);

    // Only these three fields are set. The icon and project files stay at their defaults, as the
    // text of the entry does not depend on them here.
    AppDesktopInfo info;
    info.name = name;
    info.summary = summary;
    info.category = category;
    const QByteArray text = DesktopEntry::text(appId, QStringLiteral("demo"), info);
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    QVERIFY(text.endsWith('\n'));
    // The header may appear a second time only as text within the Comment value, as in the row
    // about line breaks.
    QCOMPARE(text.count("[Desktop Entry]"), expectedComment.contains("[Desktop Entry]") ? 2 : 1);

    const QMultiMap<QString, QString> keys = entryLines(text);
    QVERIFY2(!keys.contains(QStringLiteral("!malformed")), text.constData());
    // The complete list of keys is compared, so an extra key such as Hidden fails the test just as
    // a missing one does.
    QStringList expectedKeys = { "Categories", "Exec", "Icon", "Name", "Terminal", "Type" };
    if (!expectedComment.isEmpty())
        expectedKeys << "Comment";
    // keys() returns its keys in ascending order, so the expected list has to be sorted after
    // Comment was appended.
    expectedKeys.sort();
    QCOMPARE(keys.keys(), expectedKeys);
    QCOMPARE(keys.value("Type"), QStringLiteral("Application"));
    QCOMPARE(keys.value("Name"), expectedName);
    // For the rows without a Comment key, value() returns an empty string, which equals the empty
    // expectation. That the key is really absent was settled by the comparison of the key list.
    QCOMPARE(keys.value("Comment"), expectedComment);
    QCOMPARE(keys.value("Exec"), QStringLiteral("demo"));
    // The icon is named by the ID without folder or extension, which matches the file names under
    // which DesktopFileSet installs it.
    QCOMPARE(keys.value("Icon"), appId);
    QCOMPARE(keys.value("Terminal"), QStringLiteral("false"));
    QCOMPARE(keys.value("Categories"), expectedCategories);
}

void TestDesktopFiles::execValue_data()
{
    // Quoting happens in two layers. In the row with all four special characters, the backslash of
    // the command becomes two inside the quotes and then four in the file, while the dollar sign
    // gets one backslash, which becomes two.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected"); // the raw value in the file

    QTest::newRow("plain") << "demo"
                           << "demo";
    QTest::newRow("path characters") << "demo-2.0_x+y"
                                     << "demo-2.0_x+y";
    QTest::newRow("blank quoted") << "my demo"
                                  << "\"my demo\"";
    // Inside quotes \ " ` $ take a backslash; the string escape then doubles every backslash.
    QTest::newRow("quote, dollar, backtick, backslash") << "a\"b$c`d\\e"
                                                        << "\"a\\\\\"b\\\\$c\\\\`d\\\\\\\\e\"";
    // A percent sign starts a field code in Exec, so a literal one is doubled. It does not need
    // quotes: "100%" becomes "100%%" and stays bare.
    QTest::newRow("percent doubled") << "100%"
                                     << "100%%";
    // The blank calls for quotes and the percent sign for doubling; both apply at once, and a
    // launcher sees the text "%f" instead of putting a file name there.
    QTest::newRow("field code cannot be smuggled") << "x %f"
                                                   << "\"x %%f\"";
    // The line break is written as a backslash and the letter n, so "Key=v" cannot begin a line of
    // its own.
    QTest::newRow("line break stays in the value") << "a\nKey=v"
                                                   << "\"a\\nKey=v\"";
    QTest::newRow("semicolon and redirection") << "a;b>c"
                                               << "\"a;b>c\"";
    // An empty command still gives a pair of quotes, so the value is an empty argument and not a
    // missing one.
    QTest::newRow("empty") << ""
                           << "\"\"";
}

void TestDesktopFiles::execValue()
{
    QFETCH(QString, command);
    QFETCH(QString, expected);
    QCOMPARE(DesktopEntry::execValue(command), expected);
    // Checked apart from the expected text, so a new row with a mistaken expectation still cannot
    // let a raw line break through.
    QVERIFY(!DesktopEntry::execValue(command).contains(QLatin1Char('\n')));
}

void TestDesktopFiles::metainfo_data()
{
    // The expected columns hold text as an XML reader returns it, after entities are resolved. The
    // markup row passes only when the generator escapes its input, since bare tags would change
    // the elements found.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("licence");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QString>("expectedSummary");

    QTest::newRow("plain") << "Demo"
                           << "Shows demos"
                           << "GPL-3.0-or-later"
                           << "Demo"
                           << "Shows demos";
    QTest::newRow("markup is text") << "<b>Tom</b> & Jerry"
                                    << "a < b && </summary><x>"
                                    << ""
                                    << "<b>Tom</b> & Jerry"
                                    << "a < b && </summary><x>";
    // The empty line between the two words gives one blank and the break at the end gives none, so
    // "first\n\nsecond\r\n" becomes "first second".
    QTest::newRow("line breaks joined") << "Two\nlines"
                                        << "first\n\nsecond\r\n"
                                        << ""
                                        << "Two lines"
                                        << "first second";
    QTest::newRow("non-ASCII") << "Café 日本語"
                               << "Ünïcödé 𝔘 ☕"
                               << "MIT"
                               << "Café 日本語"
                               << "Ünïcödé 𝔘 ☕";
    // XML 1.0 does not allow these characters even as references, so they have to be dropped
    // before writing. The split literal keeps "c" from being read as a hex digit of \x0c.
    QTest::newRow("control characters dropped") << QStringLiteral("a\x01\x02")
                                                << QStringLiteral("b\x0c"
                                                                  "c")
                                                << ""
                                                << "a"
                                                << "bc";
    // All the full stops at the end go, not just one. The description paragraph then adds a single
    // one: "Does things..." is the summary "Does things" and the paragraph "Does things.".
    QTest::newRow("trailing full stops dropped") << "x"
                                                 << "Does things..."
                                                 << ""
                                                 << "x"
                                                 << "Does things";
    // Both made-up texts use the last part of the ID, so the required name and summary are present
    // even when nothing was given.
    QTest::newRow("empty: made up") << ""
                                    << ""
                                    << ""
                                    << "demo"
                                    << "The demo application";
}

void TestDesktopFiles::metainfo()
{
    QFETCH(QString, name);
    QFETCH(QString, summary);
    QFETCH(QString, licence);
    QFETCH(QString, expectedName);
    QFETCH(QString, expectedSummary);

    AppDesktopInfo info;
    info.name = name;
    info.summary = summary;
    info.licence = licence;
    const QByteArray xml = AppMetainfo::text(appId, info);
    const QMultiMap<QString, QString> e = xmlElements(xml);
    QVERIFY2(!e.contains(QStringLiteral("!error")), xml.constData());
    // The developer, homepage and release are not set here, so their elements must be absent. The
    // paragraph is listed apart from its description because xmlElements() does not read the text
    // of that container as one piece.
    QStringList expectedElements = { "component", "content_rating", "description", "id",
        "launchable", "metadata_license", "name", "p", "summary" };
    // The project's licence is written only when it is known, while the licence of the metadata
    // itself is there in either case.
    if (!licence.isEmpty())
        expectedElements << "project_license";
    expectedElements.sort();
    QCOMPARE(e.keys(), expectedElements);
    QCOMPARE(e.value("component"), QStringLiteral("type=desktop-application"));
    QCOMPARE(e.value("id"), appId);
    QCOMPARE(e.value("name"), expectedName);
    QCOMPARE(e.value("summary"), expectedSummary);
    // The paragraph is the summary as a sentence, so this depends on the summary having lost its
    // own full stops.
    QCOMPARE(e.value("p"), expectedSummary + QLatin1Char('.'));
    // This must be the name of the installed desktop entry, ID plus ".desktop", or a software
    // centre cannot link the two.
    QCOMPARE(e.value("launchable"), appId + QStringLiteral(".desktop"));
    QCOMPARE(e.value("project_license"), licence);
    QCOMPARE(e.value("metadata_license"), QStringLiteral("CC0-1.0"));
}

// What a store asks of the metainfo beyond a software centre's needs: the developer with an
// ID, the homepage, the release packaged and a content rating; each left out when not given
// rather than written empty.
void TestDesktopFiles::metainfoStoreFields_data()
{
    QTest::addColumn<QString>("developerName");
    QTest::addColumn<QString>("developerId");
    QTest::addColumn<QString>("homepage");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("releaseDate");
    // path -> value expected; a value of "-" means the path is absent
    QTest::addColumn<PathValues>("expected");

    // A marker is needed because a missing path and an empty value look the same through value().
    // With "-" the test asks contains() instead.
    const QString absent = QStringLiteral("-");
    QTest::newRow("all given") << "Example Developers"
                               << "org.example"
                               << "https://example.org/demo"
                               << "1.2.0"
                               << "2026-11-30"
                               << PathValues { { "developer@id", "org.example" },
                                      { "developer/name", "Example Developers" },
                                      { "url@type", "homepage" },
                                      { "url", "https://example.org/demo" },
                                      { "releases/release@version", "1.2.0" },
                                      { "releases/release@date", "2026-11-30" },
                                      { "content_rating@type", "oars-1.1" } };
    // The developer ID falls back to the application ID without its last part: "com.example.demo"
    // gives "com.example".
    QTest::newRow("developer ID from the application ID")
        << "Someone"
        << ""
        << ""
        << ""
        << ""
        << PathValues { { "developer@id", "com.example" }, { "developer/name", "Someone" },
               { "url", absent }, { "releases/release@version", absent },
               { "content_rating@type", "oars-1.1" } };
    // The content rating is the one store field that does not depend on any input, so it is
    // expected even here.
    QTest::newRow("nothing given: nothing empty written")
        << ""
        << ""
        << ""
        << ""
        << ""
        << PathValues { { "developer@id", absent }, { "developer/name", absent },
               { "url@type", absent }, { "releases/release@version", absent },
               { "content_rating@type", "oars-1.1" } };
    // Only the listed paths are checked, so a row may leave out what it is not about. The line
    // break in the version becomes a blank, and the query characters of the homepage come back
    // unchanged after parsing.
    QTest::newRow("markup and line breaks stay text")
        << "A & <B>\nC"
        << ""
        << "https://example.org/?a=1&b=<2>"
        << "2.0\n<x>"
        << "2026-01-02"
        << PathValues { { "developer/name", "A & <B> C" },
               { "url", "https://example.org/?a=1&b=<2>" },
               { "releases/release@version", "2.0 <x>" } };
}

void TestDesktopFiles::metainfoStoreFields()
{
    QFETCH(QString, developerName);
    QFETCH(QString, developerId);
    QFETCH(QString, homepage);
    QFETCH(QString, version);
    QFETCH(QString, releaseDate);
    QFETCH(PathValues, expected);

    AppDesktopInfo info;
    info.developerName = developerName;
    info.developerId = developerId;
    info.homepage = homepage;
    info.version = version;
    info.releaseDate = releaseDate;
    // The raw bytes are kept next to the parsed paths because the paths merge repeated elements,
    // so releases are counted in the bytes. The blank in the searched "<release " keeps the
    // enclosing "<releases>" from being counted.
    const QByteArray xml = AppMetainfo::text(appId, info);
    const QMap<QString, QString> paths = xmlPaths(xml);
    // This comes first, because a document that breaks off early lacks paths and would pass the
    // checks for absent ones.
    QVERIFY2(!paths.contains(QStringLiteral("!error")), xml.constData());
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        if (it.value() == QLatin1String("-"))
            QVERIFY2(!paths.contains(it.key()), qPrintable(it.key()));
        else
            QCOMPARE(paths.value(it.key()), it.value());
    }
    // Exactly one release, never one without a date.
    QCOMPARE(xml.count("<release "), version.isEmpty() ? 0 : 1);
    if (!version.isEmpty())
        QVERIFY(!paths.value(QStringLiteral("releases/release@date")).isEmpty());
}

void TestDesktopFiles::exportSizes_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QList<int>>("sizes");

    // These sizes are made whatever the picture's size, even if it has to be enlarged. 256 and 512
    // are added only when the picture is at least that large, so 511 gets 256 but not 512, and 200
    // stops at 128.
    const QList<int> upTo128 = { 16, 24, 32, 48, 64, 128 };
    QTest::newRow("tiny: scaled up to 128") << 10 << upTo128;
    QTest::newRow("128") << 128 << upTo128;
    QTest::newRow("200") << 200 << upTo128;
    QTest::newRow("256") << 256 << (upTo128 + QList<int> { 256 });
    QTest::newRow("511") << 511 << (upTo128 + QList<int> { 256 });
    QTest::newRow("512") << 512 << (upTo128 + QList<int> { 256, 512 });
    QTest::newRow("huge: never above 512") << 4096 << (upTo128 + QList<int> { 256, 512 });
}

void TestDesktopFiles::exportSizes()
{
    QFETCH(int, side);
    QFETCH(QList<int>, sizes);
    // The order counts as well: ascending sizes are what lets largestPictureAllowed() find the 512
    // px file by its position.
    QCOMPARE(AppIcon::exportSizes(side), sizes);
}

void TestDesktopFiles::scaledIsSquareAndCentred()
{
    // 40 × 20 grows by 1.6 to 64 × 32, which leaves 16 clear rows above and 16 below. Rows 2 and
    // 61 lie in those bands and row 32 lies in the picture.
    const QImage wide = AppIcon::scaled(filledImage(40, 20), 64);
    QCOMPARE(wide.size(), QSize(64, 64));
    QCOMPARE(qAlpha(wide.pixel(32, 2)), 0); // band above the picture
    QCOMPARE(qAlpha(wide.pixel(32, 61)), 0); // band below
    QCOMPARE(QColor(wide.pixel(32, 32)), QColor(200, 30, 30));
    // The same sideways: 10 × 30 becomes 16 × 48 with 16 clear columns on each side, so column 2
    // is clear and column 24 is opaque.
    const QImage tall = AppIcon::scaled(filledImage(10, 30), 48);
    QCOMPARE(tall.size(), QSize(48, 48));
    QCOMPARE(qAlpha(tall.pixel(2, 24)), 0);
    QCOMPARE(qAlpha(tall.pixel(24, 24)), 255);
}

void TestDesktopFiles::initial_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ASCII") << "sampleapp"
                           << "S";
    // Blanks and marks are passed over until the first letter or digit, which is then put in upper
    // case, also beyond ASCII.
    QTest::newRow("leading blanks and marks") << "  -élan"
                                              << "É";
    QTest::newRow("digit") << "3D Viewer"
                           << "3";
    QTest::newRow("CJK") << "日本語"
                         << "日";
    // This letter takes two UTF-16 units, and the result must hold both; one alone is not a valid
    // character.
    QTest::newRow("outside the BMP") << "𝔘nicode"
                                     << "𝔘";
    // With no letter or digit to be found, the question mark stands in, so the generated icon has
    // something to show.
    QTest::newRow("markup only") << "<&>"
                                 << "?";
    QTest::newRow("empty") << ""
                           << "?";
}

void TestDesktopFiles::initial()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(AppIcon::initial(name), expected);
}

void TestDesktopFiles::generatedSvgIsWellFormed()
{
    // One name made of characters that are special in XML, one beyond ASCII and a null string, so
    // both the escaping and the fallback initial go through the SVG generator.
    for (const QString &name : { QStringLiteral("<&\"'>"), QStringLiteral("é"), QString() }) {
        const QByteArray svg = AppIcon::generatedSvg(name);
        QVERIFY(AppIcon::isSvgDocument(svg));
        const QMultiMap<QString, QString> e = xmlElements(svg);
        QVERIFY2(!e.contains(QStringLiteral("!error")), svg.constData());
        QCOMPARE(e.value("text"), AppIcon::initial(name));
    }
    // The same name must give the same bytes each time. fileSet() relies on this when it compares
    // an installed icon with a freshly generated one.
    QCOMPARE(AppIcon::generatedSvg(QStringLiteral("demo")),
        AppIcon::generatedSvg(QStringLiteral("demo")));
    // The root element decides: an svg element inside another document does not make it an SVG.
    QVERIFY(!AppIcon::isSvgDocument("<html><svg/></html>"));
    QVERIFY(!AppIcon::isSvgDocument("\x89PNG\r\n"));
}

void TestDesktopFiles::fileSet_data()
{
    // "", "svg", "own desktop file", "own AppStream file" or "own desktop and AppStream files"
    QTest::addColumn<QString>("icon");
    // The paths stand in the order write() reports them: desktop entry, icon, metainfo. fileSet()
    // compares the lists in order and picks files by position.
    QTest::addColumn<QStringList>("installPaths");

    const QString apps = QStringLiteral("/app/share/applications/") + appId + ".desktop";
    const QString svg = QStringLiteral("/app/share/icons/hicolor/scalable/apps/") + appId + ".svg";
    const QString meta = QStringLiteral("/app/share/metainfo/") + appId + ".metainfo.xml";
    QTest::newRow("no icon picked: a generated SVG") << "" << QStringList { apps, svg, meta };
    QTest::newRow("SVG picked") << "svg" << QStringList { apps, svg, meta };
    // A project with its own desktop file gets neither the generated entry nor an icon; only the
    // metainfo is left to make.
    QTest::newRow("project installs its own") << "own desktop file" << QStringList { meta };
    QTest::newRow("project installs its own AppStream file")
        << "own AppStream file" << QStringList { apps, svg };
    // Having nothing to install is a success with an empty list, not a failure.
    QTest::newRow("project installs all its own")
        << "own desktop and AppStream files" << QStringList {};
}

void TestDesktopFiles::fileSet()
{
    QFETCH(QString, icon);
    QFETCH(QStringList, installPaths);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QByteArray pickedSvg
        = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
          "width=\"8\" height=\"8\"/>\n";
    AppDesktopInfo info;
    info.name = QStringLiteral("Demo");
    // The upper-case extension checks that an SVG is recognised regardless of case, while the
    // installed name still ends in ".svg".
    if (icon == QLatin1String("svg")) {
        info.iconFile = tmp.filePath(QStringLiteral("picked.SVG"));
        QVERIFY(writeFile(info.iconFile, pickedSvg));
    }
    // The two conditions overlap on purpose: "own desktop and AppStream files" starts with the one
    // text and ends with the other, so that row sets both fields.
    if (icon.startsWith(QLatin1String("own desktop")))
        info.projectDesktopFile = QStringLiteral("demo.desktop");
    if (icon.endsWith(QLatin1String("AppStream file"))
        || icon.endsWith(QLatin1String("AppStream files")))
        info.projectAppDataFile = QStringLiteral("demo.appdata.xml");
    // The folder does not exist yet, so write() has to create it, and the blank in its name checks
    // that the path is handled as a whole.
    const QString dir = tmp.filePath(QStringLiteral("desktop files"));
    QList<DesktopFileSet::File> files;
    QCOMPARE(DesktopFileSet::write(dir, appId, QStringLiteral("demo"), info, &files),
        DesktopFileSet::Written);
    QStringList installed;
    for (const DesktopFileSet::File &f : files) {
        installed << f.installPath;
        // The files lie side by side in this one folder, whatever subfolders their install paths
        // have.
        QCOMPARE(QFileInfo(f.path).dir().path(), dir);
        QVERIFY(QFileInfo(f.path).isFile());
        // Every installed name is the ID's with its own extension.
        QCOMPARE(QFileInfo(f.installPath).completeBaseName().left(appId.size()), appId);
    }
    QCOMPARE(installed, installPaths);
    // Catches a file that was written but not reported, such as a leftover temporary one.
    QCOMPARE(QDir(dir).entryList(QDir::Files).size(), files.size());
    // A picked SVG is copied byte for byte. Index 1 is the icon, since the desktop entry comes
    // first in both rows that have an icon.
    if (icon == QLatin1String("svg"))
        QCOMPARE(readFile(files.at(1).path), pickedSvg);
    if (icon.isEmpty())
        QCOMPARE(readFile(files.at(1).path), AppIcon::generatedSvg(QStringLiteral("Demo")));
    // The metainfo is last when it is generated. With the project's own AppStream file the last
    // entry is something else, or the list is empty and last() must not be called.
    if (info.projectAppDataFile.isEmpty())
        QCOMPARE(readFile(files.last().path), AppMetainfo::text(appId, info));
}

void TestDesktopFiles::appDataRename_data()
{
    QTest::addColumn<QString>("projectFile");
    // The name that has to be renamed; empty means there is nothing to do, either because there is
    // no file or because it already carries the ID.
    QTest::addColumn<QString>("rename");

    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("the project's own name") << "viewer.appdata.xml"
                                            << "viewer.appdata.xml";
    QTest::newRow("metainfo named after the ID") << appId + ".metainfo.xml"
                                                 << "";
    QTest::newRow("appdata named after the ID") << appId + ".appdata.xml"
                                                << "";
    // The ID must be followed directly by one of the two known endings. Merely starting with the
    // ID is not enough, so this file is still renamed.
    QTest::newRow("the ID with more after it")
        << appId + ".extra.metainfo.xml" << appId + ".extra.metainfo.xml";
}

void TestDesktopFiles::appDataRename()
{
    QFETCH(QString, projectFile);
    QFETCH(QString, rename);
    QCOMPARE(DesktopFileSet::appDataRename(appId, projectFile), rename);
}

void TestDesktopFiles::fileSetPngSizes()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    AppDesktopInfo info;
    info.iconFile = tmp.filePath(QStringLiteral("icon.png"));
    // The longer side decides which sizes are made: 300 allows 256, while 200 would have stopped
    // at 128.
    QVERIFY(filledImage(300, 200).save(info.iconFile, "PNG"));
    QList<DesktopFileSet::File> files;
    QCOMPARE(DesktopFileSet::write(tmp.filePath("out"), appId, "demo", info, &files),
        DesktopFileSet::Written);
    QCOMPARE(files.size(), 2 + 7); // desktop entry, 16 to 256 px, metainfo
    for (const int size : { 16, 24, 32, 48, 64, 128, 256 }) {
        // The first arg() fills both places of %1, so 16 gives "16x16", and the second one puts
        // the ID in %2.
        const QString installPath
            = QStringLiteral("/app/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(appId);
        auto it = std::find_if(files.cbegin(), files.cend(),
            [&](const DesktopFileSet::File &f) { return f.installPath == installPath; });
        // On failure this leaves the test, so the iterator is not dereferenced below when it
        // points past the end.
        QVERIFY2(it != files.cend(), qPrintable(installPath));
        const QImage png(it->path, "PNG");
        QCOMPARE(png.size(), QSize(size, size));
    }
}

void TestDesktopFiles::fileSetRefusals_data()
{
    // The rows with a bad ID pick no icon, so the ID is the only thing that can be refused there.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("icon"); // content of the picked icon; "missing": no such file
    QTest::addColumn<QString>("iconName");
    QTest::addColumn<int>("expected");

    QTest::newRow("missing picture") << appId << "missing"
                                     << "icon.png" << int(DesktopFileSet::IconUnreadable);
    QTest::newRow("not a picture") << appId << "hello"
                                   << "icon.png" << int(DesktopFileSet::IconUnreadable);
    // The content is well-formed XML, so it is the root element and not a parse error that gets it
    // refused.
    QTest::newRow("SVG that is not") << appId << "<html/>"
                                     << "icon.svg" << int(DesktopFileSet::IconUnreadable);
    QTest::newRow("missing SVG") << appId << "missing"
                                 << "icon.svg" << int(DesktopFileSet::IconUnreadable);
    // The ID becomes part of file names, so a slash in it could lead out of the target folder.
    QTest::newRow("ID with a slash") << "../../etc/x"
                                     << ""
                                     << "" << int(DesktopFileSet::BadAppId);
    QTest::newRow("ID starting with a dot") << ".hidden"
                                            << ""
                                            << "" << int(DesktopFileSet::BadAppId);
    QTest::newRow("empty ID") << ""
                              << ""
                              << "" << int(DesktopFileSet::BadAppId);
}

void TestDesktopFiles::fileSetRefusals()
{
    QFETCH(QString, id);
    QFETCH(QString, icon);
    QFETCH(QString, iconName);
    QFETCH(int, expected);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    AppDesktopInfo info;
    if (!iconName.isEmpty()) {
        info.iconFile = tmp.filePath(iconName);
        // For "missing" the path is set but no file is made, which differs from leaving the path
        // empty: that would mean a generated icon.
        if (icon != QLatin1String("missing"))
            QVERIFY(writeFile(info.iconFile, icon.toUtf8()));
    }
    const QString dir = tmp.filePath(QStringLiteral("out"));
    // The list starts with an entry so that the test can see write() empty it on a refusal. A
    // caller then cannot mistake old entries for new files.
    QList<DesktopFileSet::File> files { { "stale", "stale" } };
    QCOMPARE(int(DesktopFileSet::write(dir, id, "demo", info, &files)), expected);
    QVERIFY(files.isEmpty());
    QVERIFY(!QFileInfo::exists(dir)); // refused before anything was written
}

// Fault mended: an icon that was a FIFO held the build forever, one linked to /dev/zero ended
// it with std::bad_alloc, and a small PNG declaring 20000 × 20000 pixels took half a minute
// and 3 GB to decode. Each is refused, before anything is written, with its own reason.
void TestDesktopFiles::iconThatCannotBeUsed_data()
{
    using D = DesktopFileSet;
    // Rows hold functions and not paths, because the temporary folder exists only once the test
    // itself runs.
    QTest::addColumn<MakeIcon>("makeIcon");
    QTest::addColumn<DesktopFileSet::Result>("expected");

    // Opening a FIFO for reading waits until someone opens it for writing, so the kind of file has
    // to be checked before it is opened in the ordinary way. The explicit MakeIcon() turns the
    // lambda into the column's exact type, which Qt Test requires.
    QTest::newRow("FIFO without a writer")
        << MakeIcon([](const QString &dir) { return fifoIcon(dir, "icon.png"); })
        << D::IconNotAFile;
    QTest::newRow("SVG that is a FIFO")
        << MakeIcon([](const QString &dir) { return fifoIcon(dir, "icon.svg"); })
        << D::IconNotAFile;
    // The link's target counts, not the link: /dev/zero is a device whose data has no end, so
    // reading it whole can never finish.
    QTest::newRow("link to /dev/zero") << MakeIcon([](const QString &dir) {
        const QString path = dir + "/icon.png";
        return QFile::link("/dev/zero", path) ? path : QString();
    }) << D::IconNotAFile;
    QTest::newRow("folder") << MakeIcon([](const QString &dir) {
        const QString path = dir + "/icon.svg";
        return QDir().mkpath(path) ? path : QString();
    }) << D::IconNotAFile;
    QTest::newRow("file larger than an icon") << MakeIcon([](const QString &dir) {
        // Sparse: a PNG header, then nothing stored up to one byte past the limit.
        const QString path = dir + "/icon.png";
        // The file starts with a valid picture and is just one byte over the limit, so only the
        // check of the file size can refuse it.
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(filledPng()) > 0
                && file.resize(D::MaxIconFileSize + 1)
            ? path
            : QString();
    }) << D::IconFileTooLarge;
    // At four bytes a pixel, 20000 × 20000 takes 1.6 GB once decoded, though the file is tiny. The
    // limit on the file size cannot catch this; the declared dimensions have to be checked before
    // decoding.
    QTest::newRow("small PNG declaring 20000 x 20000") << MakeIcon([](const QString &dir) {
        const QString path = dir + "/icon.png";
        return writeFile(path, pngDeclaring(20000, 20000)) ? path : QString();
    }) << D::IconPictureTooLarge;
    // With a height of 1 the picture has few pixels, so this shows that each side is limited by
    // itself and not just the area.
    QTest::newRow("one pixel too wide") << MakeIcon([](const QString &dir) {
        const QString path = dir + "/icon.png";
        return filledImage(D::MaxIconSide + 1, 1).save(path, "PNG") ? path : QString();
    }) << D::IconPictureTooLarge;
    QTest::newRow("one pixel too tall, named as another format") << MakeIcon(
        [](const QString &dir) {
            // PNG data under a JPEG name: the dimensions must come from the content, or the wrong
            // extension would lead to another refusal than the one expected.
            const QString path = dir + "/icon.jpg";
            return filledImage(1, D::MaxIconSide + 1).save(path, "PNG") ? path : QString();
        }) << D::IconPictureTooLarge;
}

void TestDesktopFiles::iconThatCannotBeUsed()
{
    QFETCH(MakeIcon, makeIcon);
    QFETCH(DesktopFileSet::Result, expected);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    AppDesktopInfo info;
    info.iconFile = makeIcon(tmp.path());
    // An icon that could not be made must stop the test here. With an empty path write() would
    // generate an icon, and the row would fail for a misleading reason.
    QVERIFY(!info.iconFile.isEmpty());
    const QString dir = tmp.filePath(QStringLiteral("out"));
    QList<DesktopFileSet::File> files { { "stale", "stale" } };
    QCOMPARE(DesktopFileSet::write(dir, appId, "demo", info, &files), expected);
    QVERIFY(files.isEmpty());
    QVERIFY(!QFileInfo::exists(dir));
}

// The largest picture allowed is made into every size up to 512 px, each square.
void TestDesktopFiles::largestPictureAllowed()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    AppDesktopInfo info;
    info.iconFile = tmp.filePath(QStringLiteral("icon.png"));
    // Twice as wide as high, so the result needs clear bands above and below. The fill that
    // follows replaces the colour; only the size and the format with alpha are used from
    // filledImage().
    QImage picture = filledImage(DesktopFileSet::MaxIconSide, DesktopFileSet::MaxIconSide / 2);
    picture.fill(Qt::transparent);
    // A blue band across the middle: it must stay in the middle when made square and small.
    for (int y = picture.height() / 4; y < 3 * picture.height() / 4; ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(0, 0, 255));
    QVERIFY(picture.save(info.iconFile, "PNG"));
    QList<DesktopFileSet::File> files;
    QCOMPARE(DesktopFileSet::write(tmp.filePath("out"), appId, "demo", info, &files),
        DesktopFileSet::Written);
    QCOMPARE(files.size(), 2 + 8); // desktop entry, 16 to 512 px, metainfo
    // Index 0 is the desktop entry, 1 to 8 are the icons from 16 to 512 px, and 9 is the metainfo.
    const QImage largest(files.at(8).path, "PNG");
    QCOMPARE(largest.size(), QSize(512, 512));
    // The picture covers rows 128 to 383 of the 512, and the blue band, its middle half, covers
    // rows 192 to 319. Row 256 is therefore blue, and row 20 lies in the padding.
    QCOMPARE(largest.pixelColor(256, 256), QColor(0, 0, 255));
    QCOMPARE(largest.pixelColor(256, 20).alpha(), 0);
}

void TestDesktopFiles::fileSetDoesNotFollowLinks()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString victim = tmp.filePath(QStringLiteral("victim"));
    QVERIFY(writeFile(victim, "keep"));
    const QString dir = tmp.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(dir));
    // The link sits at the very name write() uses for the desktop entry, ID plus ".desktop", so
    // opening that path for writing would change the file it points to.
    QVERIFY(QFile::link(victim, dir + QLatin1Char('/') + appId + QStringLiteral(".desktop")));
    QList<DesktopFileSet::File> files;
    QCOMPARE(DesktopFileSet::write(dir, appId, "demo", AppDesktopInfo(), &files),
        DesktopFileSet::Written);
    QCOMPARE(readFile(victim), QByteArray("keep"));
    // The link itself must have been replaced by a regular file. Leaving it in place and untouched
    // would also have kept the other file's content.
    QVERIFY(!QFileInfo(files.first().path).isSymLink());
    QVERIFY(readFile(files.first().path).startsWith("[Desktop Entry]"));

    // A link standing for the folder itself is refused.
    const QString elsewhere = tmp.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    const QString linkedDir = tmp.filePath(QStringLiteral("linked"));
    // The link leads to an existing, writable and empty folder, so the refusal can only come from
    // its being a link.
    QVERIFY(QFile::link(elsewhere, linkedDir));
    QCOMPARE(DesktopFileSet::write(linkedDir, appId, "demo", AppDesktopInfo(), &files),
        DesktopFileSet::NotWritable);
    QVERIFY(QDir(elsewhere).isEmpty());
}

// Runs with a QCoreApplication and so needs no display; QImage works without a GUI application.
// The include after it is needed because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestDesktopFiles)
#include "tst_desktopfiles.moc"
