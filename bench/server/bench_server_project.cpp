// Prints the figures of a project on a server, each against a baseline measured in the same
// run, on a private server on loopback: opening a 100,000-result project against a raw remote
// SELECT of all rows, saving 65,535 new results against raw prepared remote inserts in one
// transaction, and a refresh that finds nothing new against the open.

#include "bench/support/BenchTiming.h"
#include "bench/support/RawProject.h"
#include "storage/TMainDataModule.h"
#include "storage/fb/LockFolder.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/SampleResults.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int StoredRows = 100000;
constexpr int SavedRows = 65535;
constexpr int Repeats = 3;

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    fb::usePerUserLockFolder();
    QTemporaryDir folder;
    // The server runs as another user when this runs as root.
    QFile::setPermissions(folder.path(),
                          QFile::permissions(folder.path()) | QFile::ReadOther | QFile::ExeOther);
    const QString dir = folder.filePath("server");
    const QString script = QStringLiteral(VORN_PRIVATE_SERVER_SCRIPT);
    if (QProcess::execute(script, {"start", dir}) != 0)
        return 1;
    const auto stop = qScopeGuard([&] { QProcess::execute(script, {"stop", dir}); });
    setenv("VORN_BENCH_SERVER", qPrintable(dir), 1);
    const PrivateServer server = PrivateServer::fromEnvironment("VORN_BENCH_SERVER");
    const ServerAccount anna{"ANNA", server.password("ANNA")};
    const QString project = server.url("stored.fdb");
    if (!RawProject::make(project, StoredRows, anna))
        return 1;

    std::printf("Project on a loopback server, %d stored rows, %d saved; medians of %d runs "
                "(open and refresh: %d)\n\n",
                StoredRows, SavedRows, Repeats, 2 * Repeats + 1);

    std::vector<double> opens;
    std::vector<double> raws;
    for (int i = 0; i < 2 * Repeats + 1; ++i) {
        raws.push_back(Bench::seconds([&] { RawProject::select(project, anna); }));
        TMainDataModule module;
        module.setServerAccount(anna);
        opens.push_back(Bench::seconds([&] { module.OpenDatabase(project); }));
        module.CloseDatabase();
    }

    TMainDataModule viewer;
    viewer.setServerAccount(anna);
    viewer.OpenDatabase(project);
    std::vector<double> refreshes;
    for (int i = 0; i < 2 * Repeats + 1; ++i)
        refreshes.push_back(Bench::seconds([&] { viewer.refreshResults(); }));
    const int viewed = viewer.dsetVORN->recordCount();
    viewer.CloseDatabase();

    // Saved into fresh projects, the raw inserts likewise.
    std::vector<double> saves;
    std::vector<double> rawSaves;
    for (int i = 0; i < Repeats; ++i) {
        const QString rawCopy = server.url(QString("raw%1.fdb").arg(i));
        const QString saveCopy = server.url(QString("save%1.fdb").arg(i));
        TMainDataModule saver;
        saver.setServerAccount(anna);
        if (!saver.CreateDatabase(rawCopy) || !saver.CreateDatabase(saveCopy) ||
            !saver.OpenDatabase(saveCopy))
            return 1;
        rawSaves.push_back(
            Bench::seconds([&] { RawProject::insert(rawCopy, 0, SavedRows, anna); }));
        saver.BeginUpdate();
        for (int n = 0; n < SavedRows; ++n)
            saver.AddResult(SampleResults::rising(n));
        saver.EndUpdate();
        saves.push_back(Bench::seconds([&] { saver.SaveChanges(); }));
        saver.CloseDatabase();
    }

    const double open = Bench::median(opens);
    std::printf("1. OpenDatabase of the %d-row project\n", StoredRows);
    std::printf("   open %.3f s, raw remote SELECT %.3f s: ratio %.2f (target <= 1.5)\n\n", open,
                Bench::median(raws), open / Bench::median(raws));
    std::printf("2. SaveChanges of %d new results\n", SavedRows);
    std::printf(
        "   save %.3f s, raw prepared remote inserts %.3f s: ratio %.2f (target <= 1.5)\n\n",
        Bench::median(saves), Bench::median(rawSaves),
        Bench::median(saves) / Bench::median(rawSaves));
    std::printf("3. refreshResults of the %d-row project, nothing new (%d rows shown)\n",
                StoredRows, viewed);
    std::printf("   refresh %.3f s, open %.3f s: ratio %.2f (target <= 0.5)\n",
                Bench::median(refreshes), open, Bench::median(refreshes) / open);
    return 0;
}
