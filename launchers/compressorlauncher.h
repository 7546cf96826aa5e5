#ifndef COMPRESSORLAUNCHER_H
#define COMPRESSORLAUNCHER_H

#include "commandlauncher.h"

// Packs a file or directory tree into a tar archive with the host's tar.
class CompressorLauncher : public CommandLauncher {
    Q_OBJECT

public:
    enum CompressionType {
        NoCompression = 0,
        ZCompress = 1,
        Bzip2 = 2,
        Xz = 3,
    };
    Q_ENUM(CompressionType)

    enum ErrorCode {
        NoError = 0,
        CompressFailed = 1,
    };
    Q_ENUM(ErrorCode)

    CompressorLauncher();
    ~CompressorLauncher() override;

    bool compress(const QString &source, const QString &archiveFile, int type);

signals:
    void compressorError(CompressorLauncher::ErrorCode errCode);
};

#endif // COMPRESSORLAUNCHER_H
