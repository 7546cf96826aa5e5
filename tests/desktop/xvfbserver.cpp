#include "xvfbserver.h"

XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::start()
{
    // -displayfd makes the server choose a free display and write its number on that descriptor
    // once it is ready for clients, so nothing has to guess a number or wait for a socket.
    // -noreset keeps it serving between clients: by default it resets when the last one leaves,
    // and a client connecting during the reset is refused.
    m_process.setProgram(QStringLiteral("Xvfb"));
    m_process.setArguments({ QStringLiteral("-displayfd"), QStringLiteral("1"),
        QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
        QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset") });
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(30000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_process.errorString();
        return false;
    }
    QByteArray out;
    while (!out.contains('\n') && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(60000);
        out += m_process.readAllStandardOutput();
    }
    const QByteArray number = out.trimmed();
    bool ok = false;
    number.toInt(&ok);
    if (!ok) {
        m_error = QStringLiteral("Xvfb gave no display number: ")
            + QString::fromLocal8Bit(m_process.readAllStandardError());
        stop();
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number);
    return true;
}

void XvfbServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(30000)) {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
}
