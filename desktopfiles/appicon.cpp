#include "appicon.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const int hicolorSizes[] = { 16, 24, 32, 48, 64, 128, 256, 512 };

} // namespace

QList<int> AppIcon::exportSizes(int sourceSide)
{
    QList<int> sizes;
    for (const int size : hicolorSizes) {
        if (size <= 128 || size <= sourceSide)
            sizes.append(size);
    }
    return sizes;
}

QImage AppIcon::scaled(const QImage &source, int side)
{
    const int square = qMax(source.width(), source.height());
    // Outside the picture, copy() fills with zeros: transparent in an alpha format.
    const QImage canvas
        = source.convertToFormat(QImage::Format_ARGB32)
              .copy((source.width() - square) / 2, (source.height() - square) / 2, square, square);
    return canvas.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool AppIcon::isSvgFile(const QString &path)
{
    return path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
}

bool AppIcon::isSvgDocument(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name() == QLatin1String("svg");
    }
    return false;
}

QString AppIcon::initial(const QString &name)
{
    const QVector<uint> codePoints = name.toUcs4();
    for (const uint c : codePoints) {
        if (QChar::isLetterOrNumber(c))
            return QString::fromUcs4(&c, 1).toUpper();
    }
    return QStringLiteral("?");
}

QByteArray AppIcon::generatedSvg(const QString &name)
{
    // Calm colours that carry white text; the same name always gets the same one.
    static const char *const palette[]
        = { "#3465a4", "#4e9a06", "#c4a000", "#ce5c00", "#75507b", "#cc0000", "#2e8b8b" };
    uint sum = 0;
    for (const QChar c : name)
        sum = sum * 31 + c.unicode();
    const char *colour = palette[sum % (sizeof(palette) / sizeof(palette[0]))];

    QByteArray svg;
    QXmlStreamWriter w(&svg);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("svg"));
    w.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    w.writeAttribute(QStringLiteral("width"), QStringLiteral("128"));
    w.writeAttribute(QStringLiteral("height"), QStringLiteral("128"));
    w.writeAttribute(QStringLiteral("viewBox"), QStringLiteral("0 0 128 128"));
    w.writeEmptyElement(QStringLiteral("rect"));
    w.writeAttribute(QStringLiteral("x"), QStringLiteral("8"));
    w.writeAttribute(QStringLiteral("y"), QStringLiteral("8"));
    w.writeAttribute(QStringLiteral("width"), QStringLiteral("112"));
    w.writeAttribute(QStringLiteral("height"), QStringLiteral("112"));
    w.writeAttribute(QStringLiteral("rx"), QStringLiteral("24"));
    w.writeAttribute(QStringLiteral("fill"), QLatin1String(colour));
    w.writeStartElement(QStringLiteral("text"));
    w.writeAttribute(QStringLiteral("x"), QStringLiteral("64"));
    w.writeAttribute(QStringLiteral("y"), QStringLiteral("89"));
    w.writeAttribute(QStringLiteral("font-family"), QStringLiteral("sans-serif"));
    w.writeAttribute(QStringLiteral("font-size"), QStringLiteral("72"));
    w.writeAttribute(QStringLiteral("font-weight"), QStringLiteral("bold"));
    w.writeAttribute(QStringLiteral("text-anchor"), QStringLiteral("middle"));
    w.writeAttribute(QStringLiteral("fill"), QStringLiteral("#ffffff"));
    w.writeCharacters(initial(name));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return svg;
}
