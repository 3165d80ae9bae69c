#include "common/OleDate.h"
#include "storage/ResultTableModel.h"
#include "storage/TMainDataModule.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/SampleResults.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace StorageTest;

// The results table's model over the results dataset.
class TestResultTableModel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_serial = 0;

    bool openNew(TMainDataModule& module)
    {
        const QString path = m_dir.filePath(QString("m%1.fdb").arg(++m_serial));
        return module.CreateDatabase(path) && module.OpenDatabase(path);
    }

    static void import(TMainDataModule& module, int from, int count)
    {
        module.BeginUpdate();
        for (int n = from; n < from + count; ++n)
            module.AddResult(SampleResults::distinct(n));
        module.SortResults();
        module.EndUpdate();
    }

    static void importOne(TMainDataModule& module, const TMsrResult& r)
    {
        module.BeginUpdate();
        module.AddResult(r);
        module.SortResults();
        module.EndUpdate();
    }

    // The numbers of the results as the table shows them.
    static QList<int> shownNumbers(const ResultTableModel& model)
    {
        QList<int> numbers;
        for (int row = 0; row < model.rowCount(); ++row)
            numbers << model.data(model.index(row, 2)).toInt();
        return numbers;
    }

private slots:
    void initTestCase()
    {
        prepareEngine();
        QVERIFY(m_dir.isValid());
    }

    void columnsAreTheVisibleFields()
    {
        TMainDataModule module;
        module.SetMeasurand(0);
        module.SetLoadUnit(1);
        ResultTableModel model(module.ResultDataSource);
        QCOMPARE(model.rowCount(), 0);
        QStringList titles;
        QList<int> widths;
        for (int c = 0; c < model.columnCount(); ++c) {
            titles << model.headerData(c, Qt::Horizontal).toString();
            widths
                << model.headerData(c, Qt::Horizontal, ResultTableModel::WidthInCharsRole).toInt();
        }
        QCOMPARE(titles, QStringList({"Дата", "Время", "№", "Тип", "Диаметр, мм", "Н"}));
        QCOMPARE(widths, QList<int>({12, 12, 6, 14, 14, 14}));
        QCOMPARE(model.fieldAt(5), module.dsetVORNF);
        QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
        module.SetMeasurand(1);
        QCOMPARE(headers.count(), 1);
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QString("МПа"));
    }

    void cellsShowTheDisplayTexts()
    {
        TMainDataModule module;
        ResultTableModel model(module.ResultDataSource);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(openNew(module));
        TMsrResult r = SampleResults::distinct(5);
        r.F = 10000;
        r.ReinfDiameter = 12;
        r.ReinfKindID = 4;
        QVERIFY(module.AddResult(r));
        QCOMPARE(model.rowCount(), 1);
        QStringList row;
        for (int c = 0; c < model.columnCount(); ++c)
            row << model.data(model.index(0, c)).toString();
        QCOMPARE(row,
                 QStringList({module.dsetVORNMSR_DATE->displayText(),
                              module.dsetVORNMSR_TIME->displayText(), "5", "?", "12", "10000"}));
        QCOMPARE(model.data(model.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        module.SetMeasurand(1);
        QCOMPARE(model.data(model.index(0, 5)).toString(), QString("8841"));
    }

    // Bulk work under BeginUpdate reaches the table once, at EndUpdate.
    void bulkWorkRedrawsOnce()
    {
        TMainDataModule module;
        QVERIFY(openNew(module));
        import(module, 0, 10);
        module.SaveChanges();
        ResultTableModel model(module.ResultDataSource);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy moves(&model, &ResultTableModel::currentRowChanged);

        module.BeginUpdate();
        for (int n = 10; n < 300; ++n)
            module.AddResult(SampleResults::distinct(n));
        module.SortResults();
        module.DeleteAllResults();
        module.CancelChanges();
        for (int n = 300; n < 400; ++n)
            module.AddResult(SampleResults::distinct(n));
        QCOMPARE(resets.count() + changes.count() + moves.count(), 0);
        QCOMPARE(model.rowCount(), 10);
        module.EndUpdate();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 110);
        QCOMPARE(model.currentRow(), module.dsetVORN->recNo());
    }

    void currentRowFollowsTheCursorBothWays()
    {
        TMainDataModule module;
        QVERIFY(openNew(module));
        import(module, 0, 20);
        module.SaveChanges();
        ResultTableModel model(module.ResultDataSource);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        int scrolls = 0;
        module.OnResultScroll = [&scrolls] { ++scrolls; };
        QSignalSpy moves(&model, &ResultTableModel::currentRowChanged);
        module.dsetVORN->first();
        module.dsetVORN->next();
        QCOMPARE(model.currentRow(), 1);
        model.setCurrentRow(7);
        QCOMPARE(module.dsetVORN->recNo(), 7);
        QCOMPARE(moves.count(), 3);
        QCOMPARE(moves.last().at(0).toInt(), 7);
        QCOMPARE(scrolls, 3);
        module.dsetVORN->deleteRecord();
        QCOMPARE(model.rowCount(), 19);
        QCOMPARE(model.currentRow(), 7);
        module.CancelChanges();
        QCOMPARE(model.rowCount(), 20);
        module.CloseDatabase();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.currentRow(), -1);
    }

    void sortIsAViewOfItsOwn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<int>>("orders"); // 0 ascending, 1 descending, -1 none
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QList<int>>("afterImport");
        QTest::addColumn<int>("measurand");
        // F is null for 2 and ties at 300 for 1 and 4; the project's order is by date.
        QTest::newRow("F ascending")
            << 5 << QList<int>{0} << QList<int>{2, 3, 5, 1, 4} << QList<int>{2, 3, 5, 6, 1, 4} << 0;
        QTest::newRow("F descending") << 5 << QList<int>{0, 1} << QList<int>{1, 4, 5, 3, 2}
                                      << QList<int>{1, 4, 6, 5, 3, 2} << 0;
        QTest::newRow("F back to the project's order")
            << 5 << QList<int>{0, 1, -1} << QList<int>{2, 3, 1, 5, 4}
            << QList<int>{2, 3, 1, 5, 4, 6} << 0;
        QTest::newRow("diameter") << 4 << QList<int>{0} << QList<int>{4, 3, 1, 2, 5}
                                  << QList<int>{4, 3, 1, 6, 2, 5} << 0;
        QTest::newRow("date descending")
            << 0 << QList<int>{1} << QList<int>{4, 5, 1, 3, 2} << QList<int>{6, 4, 5, 1, 3, 2} << 0;
        QTest::newRow("number") << 2 << QList<int>{0} << QList<int>{1, 2, 3, 4, 5}
                                << QList<int>{1, 2, 3, 4, 5, 6} << 0;
        // As a stress, F over the bar's area: 4 (300 on 10 mm) comes before 1 (300 on 12 mm).
        QTest::newRow("F as stress, descending")
            << 5 << QList<int>{0, 1} << QList<int>{4, 1, 5, 3, 2} << QList<int>{4, 1, 6, 5, 3, 2}
            << 1;
    }
    void sortIsAViewOfItsOwn()
    {
        QFETCH(int, column);
        QFETCH(QList<int>, orders);
        QFETCH(QList<int>, shown);
        QFETCH(QList<int>, afterImport);
        QFETCH(int, measurand);
        auto result = [](int n, int day, int diameter, float f) {
            TMsrResult r = SampleResults::chosen(n, n % 4, diameter, f);
            r.MsrDate = OleDate::fromParts(2025, 3, day, 8, 0, 0);
            return r;
        };
        TMainDataModule module;
        QVERIFY(openNew(module));
        module.BeginUpdate();
        for (const TMsrResult& r :
             {result(1, 3, 12, 300), result(2, 1, 16, 0), result(3, 2, 12, 100),
              result(4, 5, 10, 300), result(5, 4, 16, 200)})
            module.AddResult(r);
        module.SortResults();
        module.EndUpdate();
        module.dsetVORN->first();
        module.dsetVORN->edit();
        module.dsetVORNF->clear();
        module.dsetVORN->post();
        module.SaveChanges();
        module.SetMeasurand(measurand);
        ResultTableModel model(module.ResultDataSource);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        module.dsetVORN->setRecNo(1);
        QCOMPARE(module.dsetVORNMSR_NUMBER->asInteger(), 3);
        const QPersistentModelIndex kept = model.index(model.currentRow(), 2);

        for (int order : orders)
            model.sort(order < 0 ? -1 : column,
                       order == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
        QCOMPARE(shownNumbers(model), shown);
        QCOMPARE(module.dsetVORNMSR_NUMBER->asInteger(), 3);
        QCOMPARE(model.data(model.index(model.currentRow(), 2)).toInt(), 3);
        QCOMPARE(kept.data().toInt(), 3);
        QVERIFY(!module.HasChanges());
        module.dsetVORN->first();
        QCOMPARE(module.dsetVORNMSR_NUMBER->asInteger(), 2);

        importOne(module, result(6, 6, 12, 250));
        QCOMPARE(shownNumbers(model), afterImport);
        model.setCurrentRow(static_cast<int>(afterImport.indexOf(3)));
        QCOMPARE(module.dsetVORNMSR_NUMBER->asInteger(), 3);
        module.dsetVORN->deleteRecord();
        afterImport.removeAll(3);
        QCOMPARE(shownNumbers(model), afterImport);
        QCOMPARE(model.data(model.index(model.currentRow(), 2)).toInt(),
                 module.dsetVORNMSR_NUMBER->asInteger());
    }

    void copiedRowsAreTabSeparated_data()
    {
        QTest::addColumn<int>("measurand");
        QTest::addColumn<int>("loadUnit");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("text");
        const QString titles = "Дата\tВремя\t№\tТип\tДиаметр, мм\t";
        const QString first = "01.03.2025\t08:00:01\t1\tканатная\t12\t";
        const QString second = "01.03.2025\t08:00:02\t2\tарматура 1\t20\t";
        QTest::newRow("force, kgf") << 0 << 0 << QList<int>{0, 1}
                                    << titles + "кгс\n" + first + "1000\n" + second + "2500\n";
        QTest::newRow("force, N") << 0 << 1 << QList<int>{0, 1}
                                  << titles + "Н\n" + first + "9806\n" + second + "24521\n";
        QTest::newRow("stress, kgf/cm2")
            << 1 << 0 << QList<int>{1} << titles + "кгс/см2\n" + second + "795\n";
        QTest::newRow("stress, MPa")
            << 1 << 1 << QList<int>{0, 1} << titles + "МПа\n" + first + "86\n" + second + "78\n";
    }
    void copiedRowsAreTabSeparated()
    {
        QFETCH(int, measurand);
        QFETCH(int, loadUnit);
        QFETCH(QList<int>, rows);
        QFETCH(QString, text);
        TMainDataModule module;
        QVERIFY(openNew(module));
        QVERIFY(module.AddResult(SampleResults::chosen(1, 1, 12, 1000)));
        QVERIFY(module.AddResult(SampleResults::chosen(2, 2, 20, 2500.5f)));
        module.SetMeasurand(measurand);
        module.SetLoadUnit(loadUnit);
        ResultTableModel model(module.ResultDataSource);
        QCOMPARE(model.tabSeparatedText(rows), text);
    }
};

QTEST_GUILESS_MAIN(TestResultTableModel)
#include "tst_ResultTableModel.moc"
