#ifndef COMPRESSORLAUNCHER_H
#define COMPRESSORLAUNCHER_H

#include "commandlauncher.h"

// Packs a file or directory tree into a tar archive with the host's tar.
//
// A run ends with exactly one of two signals: Finished when tar exited normally with
// code 0, or compressorError(CompressFailed) INSTEAD of Finished when tar exited with
// another code, crashed or could not be started. The failure arrives from the event loop,
// after compress() has returned; exitStatus() and exitCode() tell which it was. compress()
// itself refuses (false, compressorError(CompressFailed) at once) only while an earlier
// run is still going.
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

    // With a directory, tar changes into it before it reads source (-C): a directory that
    // cannot be entered is then tar's own error, naming it, rather than a start failure.
    // The entries named in excluded, as tar names them under source ("./out/build"), are
    // left out with all they hold, each matched as it is written (no wildcards).
    bool compress(const QString &source, const QString &archiveFile, int type,
        const QString &directory = QString(), const QStringList &excluded = QStringList());

signals:
    void compressorError(CompressorLauncher::ErrorCode errCode);

protected slots:
    void onPrivateEvent(int eventType) override;
};

#endif // COMPRESSORLAUNCHER_H
