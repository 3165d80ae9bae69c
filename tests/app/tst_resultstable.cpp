#include "app/RowIndicatorHeader.h"
#include "app/TMainForm.h"
#include "storage/TMainDataModule.h"
#include "tests/app/MainFormFixture.h"
#include "tests/support/SampleResults.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTableView>
#include <QtTest>

// The results table of the window: sorted by clicks on its titles, rows copied for a
// spreadsheet.
class TestResultsTable : public QObject
{
    Q_OBJECT

private slots:
    void titleClicksSortAndCopyFollows_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("arrow"); // -1: none, else the sort order
        QTest::addColumn<QString>("copied");
        const QString titles = "Дата\tВремя\t№\tТип\tДиаметр, мм\tМПа\n";
        const QString one = "02.03.2026\t10:01:00\t1\tстержневая\t12\t112\n";
        const QString two = "03.03.2026\t10:02:00\t2\tстержневая\t12\t95\n";
        const QString three = "04.03.2026\t10:03:00\t3\tстержневая\t12\t104\n";
        QTest::newRow("ascending") << 1 << int(Qt::AscendingOrder) << titles + two + three + one;
        QTest::newRow("descending") << 2 << int(Qt::DescendingOrder) << titles + one + three + two;
        QTest::newRow("project's order") << 3 << -1 << titles + one + two + three;
    }
    void titleClicksSortAndCopyFollows()
    {
        QFETCH(int, clicks);
        QFETCH(int, arrow);
        QFETCH(QString, copied);
        MainFormFixture f;
        const QString file = f.projectFile(QStringLiteral("sorted.fdb"));
        {
            TMainDataModule module;
            QVERIFY(module.CreateDatabase(file) && module.OpenDatabase(file));
            for (const auto& [number, force] :
                 {std::pair(1, 1300.0f), {2, 1100.0f}, {3, 1200.0f}}) {
                TMsrResult r = SampleResults::window(number);
                r.F = force;
                QVERIFY(module.AddResult(r));
            }
            module.SaveChanges();
        }
        f.writeSettings("[General]\nLastProject=" + QFile::encodeName(file) +
                        "\n[Processing]\nMeasurand=1\nLoadUnit=1\n");
        TMainForm* w = f.start();
        w->PageControl->setCurrentIndex(1);
        QTableView* grid = w->MainDBGrid;
        QHeaderView* header = grid->horizontalHeader();
        QCOMPARE(grid->model()->rowCount(), 3);
        QVERIFY(!header->isSortIndicatorShown() || header->sortIndicatorSection() < 0);

        for (int n = 0; n < clicks; ++n)
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(5) + 10, header->height() / 2));
        QCOMPARE(header->sortIndicatorSection(), arrow < 0 ? -1 : 5);
        if (arrow >= 0)
            QCOMPARE(int(header->sortIndicatorOrder()), arrow);
        // Result 1 stays current wherever it is shown, and nothing is to save.
        QCOMPARE(w->MainDataModule->dsetVORNMSR_NUMBER->asInteger(), 1);
        const int current = grid->currentIndex().row();
        QCOMPARE(grid->model()->index(current, 2).data().toString(), QString("1"));
        QCOMPARE(static_cast<RowIndicatorHeader*>(grid->verticalHeader())->currentRow(), current);
        QVERIFY(!w->MainDataModule->HasChanges());

        // Rows chosen by a click and a control-click stay selected, the last the current result.
        auto rowCentre = [grid](int row) {
            return grid->visualRect(grid->model()->index(row, 1)).center();
        };
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
        QCOMPARE(grid->selectionModel()->selectedRows().size(), 2);
        QCOMPARE(QString::number(w->MainDataModule->dsetVORNMSR_NUMBER->asInteger()),
                 grid->model()->index(2, 2).data().toString());
        grid->setFocus();
        QTest::keySequence(grid, QKeySequence::SelectAll);
        QCOMPARE(grid->selectionModel()->selectedRows().size(), 3);
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(grid, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    }
};

QTEST_MAIN(TestResultsTable)
#include "tst_resultstable.moc"
