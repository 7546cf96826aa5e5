#ifndef TESTFILES_H
#define TESTFILES_H

#include <QByteArray>
#include <QMap>
#include <QString>

// Whole-file reads and writes, and random file content, for the tests of every area.

// The file's bytes; empty when it cannot be opened.
QByteArray readFile(const QString &path);
// Replaces the file's content with bytes; false unless every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes);
// Writes a small shell script that is not executable (owner may read and write only), as
// a program that cannot be started. Returns path; empty when it could not be written.
QString writePlainFile(const QString &path);
// Writes each file of files (path relative to root → content), making the folders.
bool writeTree(const QString &root, const QMap<QString, QByteArray> &files);
// size bytes that look random, the same for the same seed: a payload no compressor shrinks
// and no checksum mistakes for another.
QByteArray randomBytes(qint64 size, quint32 seed);

#endif // TESTFILES_H
