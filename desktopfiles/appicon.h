#ifndef APPICON_H
#define APPICON_H

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// The application's icon in the forms flatpak exports: square PNGs of the hicolor sizes
// up to 512 px, or an SVG; and a plain generated SVG with the name's initial for an
// application without an icon of its own.
class AppIcon {
public:
    // The hicolor sizes to make from a picture whose larger side is sourceSide: every
    // standard size up to that side, and always those up to 128 px so that menus and
    // software centres have one.
    static QList<int> exportSizes(int sourceSide);
    // The picture made square (centred on a transparent canvas) and scaled to side.
    static QImage scaled(const QImage &source, int side);
    // Whether the file name says SVG.
    static bool isSvgFile(const QString &path);
    // Whether bytes hold an SVG document (its root element is "svg").
    static bool isSvgDocument(const QByteArray &bytes);
    // The first letter or digit of name, in upper case; "?" when there is none.
    static QString initial(const QString &name);
    // A plain icon: a coloured rounded square (the colour follows name) with its initial.
    static QByteArray generatedSvg(const QString &name);
};

#endif // APPICON_H
