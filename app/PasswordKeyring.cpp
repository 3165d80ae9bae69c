#include "app/PasswordKeyring.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

const QString Service = QStringLiteral("vorn");

struct Outcome
{
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString password;
};

// The job deletes itself once finished, also when that comes after the time-out; its answer
// then reaches nothing, as the loop it was connected to is gone.
Outcome run(QKeychain::Job* job, int timeoutMs)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    Outcome outcome;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop,
                     [&outcome, &loop](QKeychain::Job* done) {
                         outcome.finished = true;
                         outcome.error = done->error();
                         if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
                             outcome.password = read->textData();
                         loop.quit();
                     });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // The job may finish before the loop runs: on a platform without a keyring it does.
    if (!outcome.finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return outcome;
}

} // namespace

std::optional<QString> PasswordKeyring::read(const QString& key) const
{
    auto* job = new QKeychain::ReadPasswordJob(Service);
    job->setKey(key);
    const Outcome outcome = run(job, m_timeoutMs);
    if (!outcome.finished || outcome.error != QKeychain::NoError || outcome.password.isEmpty())
        return std::nullopt;
    return outcome.password;
}

bool PasswordKeyring::store(const QString& key, const QString& password) const
{
    auto* job = new QKeychain::WritePasswordJob(Service);
    job->setKey(key);
    job->setTextData(password);
    const Outcome outcome = run(job, m_timeoutMs);
    return outcome.finished && outcome.error == QKeychain::NoError;
}

bool PasswordKeyring::remove(const QString& key) const
{
    auto* job = new QKeychain::DeletePasswordJob(Service);
    job->setKey(key);
    const Outcome outcome = run(job, m_timeoutMs);
    return outcome.finished &&
           (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound);
}
