#include "storage/ResultTableModel.h"

#include "storage/DataSource.h"
#include "storage/Field.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Nulls, then NaNs, then numbers (dates are numbers too), then bytes: a strict weak order even
// for the values that compare equal to nothing.
int rankOf(const FieldValue& value)
{
    if (value.isNull())
        return 0;
    if (value.bytes())
        return 3;
    if (const auto real = value.real())
        return std::isnan(*real) ? 1 : 2;
    return 2;
}

bool lessThan(const FieldValue& a, const FieldValue& b)
{
    const int rankA = rankOf(a);
    const int rankB = rankOf(b);
    if (rankA != rankB)
        return rankA < rankB;
    if (rankA == 3)
        return *a.bytes() < *b.bytes();
    if (rankA != 2)
        return false;
    const auto integerA = a.integer();
    const auto integerB = b.integer();
    if (integerA && integerB)
        return *integerA < *integerB;
    return (integerA ? double(*integerA) : *a.real()) < (integerB ? double(*integerB) : *b.real());
}

// A cell's text on one line of a tab-separated line.
QString cellText(QString text)
{
    for (QChar& c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

} // namespace

ResultTableModel::ResultTableModel(DataSource* source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source)
{
    for (Field* field : source->dataSet()->fields()) {
        if (!field->visible())
            continue;
        const int column = static_cast<int>(m_columns.size());
        m_columns.push_back(field);
        connect(field, &Field::displayLabelChanged, this,
                [this, column] { emit headerDataChanged(Qt::Horizontal, column, column); });
    }
    m_rowCount = source->dataSet()->recordCount();
    m_currentRow = source->dataSet()->recNo();
    connect(source, &DataSource::dataSetChanged, this, &ResultTableModel::reload);
    connect(source, &DataSource::cursorMoved, this, &ResultTableModel::updateCurrentRow);
    connect(source, &DataSource::recordChanged, this, [this] {
        if (m_currentRow >= 0 && m_currentRow < m_rowCount && !m_columns.empty())
            emit dataChanged(index(m_currentRow, 0),
                             index(m_currentRow, static_cast<int>(m_columns.size()) - 1));
    });
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Field* field = m_columns[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return m_source->dataSet()->displayTextAt(dataSetRow(index.row()), field);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(field->alignment());
    default:
        return QVariant();
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(m_columns.size()))
        return QVariant();
    const Field* field = m_columns[static_cast<size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return field->displayLabel();
    case WidthInCharsRole:
        return field->displayWidth();
    default:
        return QVariant();
    }
}

void ResultTableModel::sort(int column, Qt::SortOrder order)
{
    if (column >= static_cast<int>(m_columns.size()))
        column = -1;
    if (column == m_sortColumn && (column < 0 || order == m_sortOrder))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    rowsBefore.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        rowsBefore.push_back(dataSetRow(index.row()));
    m_sortColumn = column;
    m_sortOrder = order;
    orderRows();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(tableRow(rowsBefore[static_cast<size_t>(i)]), before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    updateCurrentRow();
}

Field* ResultTableModel::fieldAt(int column) const
{
    return column >= 0 && column < static_cast<int>(m_columns.size())
               ? m_columns[static_cast<size_t>(column)]
               : nullptr;
}

int ResultTableModel::dataSetRow(int row) const
{
    if (m_order.empty() || row < 0)
        return row;
    return row < static_cast<int>(m_order.size()) ? m_order[static_cast<size_t>(row)] : -1;
}

int ResultTableModel::tableRow(int dataSetRow) const
{
    if (m_tableRowOf.empty() || dataSetRow < 0)
        return dataSetRow;
    return dataSetRow < static_cast<int>(m_tableRowOf.size())
               ? m_tableRowOf[static_cast<size_t>(dataSetRow)]
               : -1;
}

int ResultTableModel::currentRow() const
{
    return m_currentRow;
}

void ResultTableModel::setCurrentRow(int row)
{
    const int target = dataSetRow(row);
    if (target != m_source->dataSet()->recNo())
        m_source->dataSet()->setRecNo(target);
}

QString ResultTableModel::tabSeparatedText(const QList<int>& rows) const
{
    QStringList cells;
    for (int column = 0; column < columnCount(); ++column)
        cells << cellText(headerData(column, Qt::Horizontal).toString());
    QString text = cells.join(u'\t') + u'\n';
    for (int row : rows) {
        cells.clear();
        for (int column = 0; column < columnCount(); ++column)
            cells << cellText(data(index(row, column)).toString());
        text += cells.join(u'\t') + u'\n';
    }
    return text;
}

void ResultTableModel::reload()
{
    const int count = m_source->dataSet()->recordCount();
    if (count != m_rowCount) {
        beginResetModel();
        m_rowCount = count;
        orderRows();
        endResetModel();
    } else {
        orderRows();
        if (count > 0 && !m_columns.empty())
            emit dataChanged(index(0, 0), index(count - 1, static_cast<int>(m_columns.size()) - 1));
    }
    updateCurrentRow();
}

void ResultTableModel::updateCurrentRow()
{
    const int row = tableRow(m_source->dataSet()->recNo());
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    emit currentRowChanged(row);
}

void ResultTableModel::orderRows()
{
    m_order.clear();
    m_tableRowOf.clear();
    const CachedDataSet* dataSet = m_source->dataSet();
    const Field* key = fieldAt(m_sortColumn);
    if (!key || !dataSet->active())
        return;
    const int count = dataSet->recordCount();
    std::vector<const FieldValue*> values(static_cast<size_t>(count));
    // A column shown as another number than its value is ordered by what it shows.
    std::vector<FieldValue> shown;
    if (key->hasShownNumber())
        shown.resize(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        const auto at = static_cast<size_t>(row);
        if (shown.empty()) {
            values[at] = &dataSet->valueAt(row, key);
            continue;
        }
        if (const std::optional<double> number = dataSet->shownNumberAt(row, key))
            shown[at] = FieldValue(*number);
        values[at] = &shown[at];
    }
    m_order.resize(static_cast<size_t>(count));
    std::iota(m_order.begin(), m_order.end(), 0);
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(m_order.begin(), m_order.end(), [&values](int a, int b) {
            return lessThan(*values[static_cast<size_t>(a)], *values[static_cast<size_t>(b)]);
        });
    else
        std::stable_sort(m_order.begin(), m_order.end(), [&values](int a, int b) {
            return lessThan(*values[static_cast<size_t>(b)], *values[static_cast<size_t>(a)]);
        });
    m_tableRowOf.resize(m_order.size());
    for (size_t row = 0; row < m_order.size(); ++row)
        m_tableRowOf[static_cast<size_t>(m_order[row])] = static_cast<int>(row);
}
