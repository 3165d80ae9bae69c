#pragma once

#include <QAbstractTableModel>

#include <vector>

class DataSource;
class Field;

// The results table over the results dataset: one column per visible field with its display
// label as title and its display text in the cells. While the dataset's controls are disabled
// (BeginUpdate) the model stays still; it resets once when they are enabled again.
//
// The table may show the rows in an order of its own (sort), a view only: the dataset keeps the
// project's order, and rows and the current row of the model are the table's.
class ResultTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Width of a column in characters, asked of the horizontal header.
    static constexpr int WidthInCharsRole = Qt::UserRole + 1;

    explicit ResultTableModel(DataSource* source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Orders the table by the column's stored values (nulls first, ties in the project's order);
    // a negative column gives back the project's order. The current result stays current.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }

    Field* fieldAt(int column) const;
    // The dataset's row shown in the table's row, and back; -1 for none.
    int dataSetRow(int row) const;
    int tableRow(int dataSetRow) const;
    // The dataset's current row as the table shows it, -1 when there is none.
    int currentRow() const;
    // Moves the dataset's cursor, as a click in the table does; raises StorageError when an edit
    // in progress cannot be posted (the caller shows it, the cursor stays).
    void setCurrentRow(int row);

    // The table's rows as a spreadsheet takes them on paste: the column titles, then a line for
    // each row (in the order given) of its cells as shown, separated by tabs.
    QString tabSeparatedText(const QList<int>& rows) const;

signals:
    void currentRowChanged(int row);

private:
    void reload();
    void updateCurrentRow();
    // Builds the table's order for the dataset's rows as they are now.
    void orderRows();

    DataSource* m_source;
    std::vector<Field*> m_columns;
    int m_rowCount = 0;
    int m_currentRow = -1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // Empty while the table shows the project's order; otherwise dataset row of each table
    // row, and the inverse.
    std::vector<int> m_order;
    std::vector<int> m_tableRowOf;
};
