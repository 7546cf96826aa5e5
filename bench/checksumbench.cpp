// Hashes one file with fileChecksum() and prints the digest and the time taken.
// Usage: checksumbench FILE [TYPE]   (TYPE 1 MD5 default, 2 SHA-1, 4 SHA-256)
// Output, one line: <hex digest> <bytes> <seconds> <MiB/s>
#include "filechecksum.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    // No QCoreApplication: fileChecksum() needs none, and the bench should cost no
    // more to start than md5sum does.
    QTextStream err(stderr);
    if (argc < 2 || argc > 3) {
        err << "usage: checksumbench FILE [TYPE]\n";
        return 2;
    }
    const QString path = QFile::decodeName(argv[1]);
    const int type = argc == 3 ? QByteArray(argv[2]).toInt() : int(Md5);

    QElapsedTimer timer;
    timer.start();
    const QByteArray digest = fileChecksum(path, type);
    const qint64 ns = timer.nsecsElapsed();
    if (digest.isEmpty()) {
        err << "checksumbench: no digest for " << path << " (type " << type << ")\n";
        return 1;
    }
    const qint64 bytes = QFileInfo(path).size();
    const double seconds = double(ns) / 1e9;
    QTextStream out(stdout);
    out << digest.toHex() << ' ' << bytes << ' ' << QString::number(seconds, 'f', 4) << ' '
        << QString::number(double(bytes) / 1048576.0 / seconds, 'f', 1) << '\n';
    return 0;
}
