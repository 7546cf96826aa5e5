#ifndef GCCLAUNCHER_H
#define GCCLAUNCHER_H

#include "commandlauncher.h"

#include <QMap>
#include <QVariant>

class GCCLauncherPrivate;

// Compiles C sources with macro definitions given on the command line, optionally
// strips the output, then reports Finished.
//
// Every compilation that ran raises Finished exactly once, after the strip step, also
// when gcc failed (check succeeded()). strip runs on the launcher's own process, from the
// event loop, only after a compilation that succeeded; its output joins gcc's in
// readOutput(), and succeeded() is then strip's verdict: a strip that fails or cannot be
// started fails the compilation. A compiler that cannot be started raises no Finished but
// launcherError(NoProgramOrSource), once, from the event loop, and clears the compiling
// flag. compile() while a compilation (or its strip) runs is refused with ProgramBusy and
// leaves that compilation alone.
class GCCLauncher : public CommandLauncher {
    Q_OBJECT

public:
    enum ErrorCode {
        NoError = 0,
        NoProgramOrSource = 129, // also: the compiler could not be started
        ProgramBusy = 130,
    };
    Q_ENUM(ErrorCode)

    GCCLauncher();
    ~GCCLauncher() override;

    int optimizationLevel() const;
    void setOptimizationLevel(int level);
    QMap<QString, QVariant> macros() const;
    void setMacro(const QString &name, const QVariant &value);
    int removeMacro(const QString &name);
    void clearMacros();
    QStringList sourceFiles() const;
    void setSourceFiles(const QStringList &files);
    void addSourceFile(const QString &file);
    int removeSourceFile(const QString &file);
    void clearSourceFiles();
    bool stripOutput() const;
    void setStripOutput(bool strip);
    // The strip program: "strip" (looked up on the search path) unless set.
    QString stripProgram() const;
    void setStripProgram(const QString &program);

    bool compile(const QString &outputFile);
    // The compiler's arguments compile(outputFile) runs it with: the optimization level, the
    // output, the macros in name order, the other arguments, the sources.
    QStringList compileArguments(const QString &outputFile) const;
    QString version();

    // The "-D" argument for one macro: strings become C string literals with every
    // character escaped that could end the literal or change its bytes.
    static QString macroArgument(const QString &name, const QVariant &value);

signals:
    void launcherError(GCCLauncher::ErrorCode errCode);

protected slots:
    void onPrivateEvent(int eventType) override;

private:
    GCCLauncherPrivate *priv() const;
};

#endif // GCCLAUNCHER_H
