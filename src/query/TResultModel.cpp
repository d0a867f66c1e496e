/*
 * Holds the fetched rows and keeps at most one packet request outstanding. A request goes out
 * through fetchMoreRows() and its answer comes back through addPacket(), which inserts the rows
 * before it signals. Closing with a request outstanding counts that answer as one to drop, so rows
 * of an old result cannot enter a new one. An error ends the result just as its last packet does.
 */
#include "query/TResultModel.h"

#include "db/UFieldType.h"

namespace quillmark {

TResultModel::TResultModel(TFetchRequest request, QObject* parent)
    : QAbstractTableModel(parent), m_request(std::move(request))
{
}

void TResultModel::open(const QList<TFieldDef>& fields)
{
    beginResetModel();
    m_fields = fields;
    m_rows.clear();
    m_open = true;
    m_eof = false;
    m_currentRow = -1;
    endResetModel();
}

// Example: a packet is asked for, close() sets m_discard to 1, and a new result opens and asks
// too. The old answer arrives first and takes the count to 0; the next one is added. Without
// pending answers the count is cleared, or it would swallow a packet of the next result.
void TResultModel::close(bool pendingAnswers)
{
    if (m_fetching && pendingAnswers)
        ++m_discard;
    if (!pendingAnswers)
        m_discard = 0;
    m_fetching = false;
    beginResetModel();
    m_fields.clear();
    m_rows.clear();
    m_rows.squeeze();
    m_open = false;
    m_eof = true;
    m_currentRow = -1;
    endResetModel();
}

// An index outside the rows, or beyond the length of that row, gives an invalid QVariant.
QVariant TResultModel::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
        return {};
    return m_rows[row][column];
}

void TResultModel::setCurrentRow(int row)
{
    if (row == m_currentRow)
        return;
    // Both headers are repainted, the old row's to lose the mark and the new row's to gain it. The
    // old row may be gone by now, hence the range test.
    const int old = m_currentRow;
    m_currentRow = row;
    if (old >= 0 && old < m_rows.size())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < m_rows.size())
        emit headerDataChanged(Qt::Vertical, row, row);
}

void TResultModel::addPacket(const TRowPacket& rows, bool eof, const QString& error)
{
    if (m_discard > 0) {
        --m_discard;
        return;
    }
    if (!m_open)
        return;
    // Cleared before any signal, because a receiver of packetArrived may ask for the next packet
    // straight away.
    m_fetching = false;
    const bool first = m_rows.isEmpty() && !rows.isEmpty();
    if (!rows.isEmpty()) {
        // The last index is inclusive: 50 rows added to 100 are announced as 100 to 149.
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
        m_rows += rows;
        endInsertRows();
    }
    m_eof = eof || !error.isEmpty();
    if (!error.isEmpty())
        emit fetchFailed(error);
    if (first)
        emit firstRowsArrived();
    emit packetArrived();
}

// Leaves the fetching and end flags alone and sends no packetArrived, since these rows answer no
// request of the model.
void TResultModel::appendRows(const TRowPacket& rows)
{
    if (!m_open || rows.isEmpty())
        return;
    const bool first = m_rows.isEmpty();
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    m_rows += rows;
    endInsertRows();
    if (first)
        emit firstRowsArrived();
}

int TResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // The whole value as text, for copying and inserting.
    if (role == Qt::EditRole)
        return FieldText(value(index.row(), index.column()));
    if (role == Qt::DisplayRole && value(index.row(), index.column()).typeId() == QMetaType::QByteArray)
        return QStringLiteral("(BLOB)");
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        QString text = FieldText(value(index.row(), index.column()));
        // One line in the cell; the memo viewer shows the whole text.
        if (role == Qt::DisplayRole && text.size() > 256)
            text = text.left(256) + QChar(0x2026);
        // Done after the cut, so at most 257 characters are searched. A CR LF pair becomes a
        // single return sign.
        if (role == Qt::DisplayRole)
            text.replace(QLatin1Char('\n'), QChar(0x21B5)).remove(QLatin1Char('\r'));
        return text;
    }
    if (role == Qt::TextAlignmentRole && index.column() < m_fields.size()) {
        const bool number = IsNumericFieldType(m_fields[index.column()].DataType);
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}

QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
            return m_fields[section].Name;
        return {};
    }
    // The indicator column marks the current row.
    if (role == Qt::DisplayRole)
        return section == m_currentRow ? QString(QChar(0x25B6)) : QString();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

bool TResultModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_open && !m_eof && !m_fetching && !m_paused;
}

void TResultModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        fetchMoreRows(TQuery::PacketRecords);
}

void TResultModel::fetchMoreRows(int maxRows)
{
    if (!canFetchMore({}))
        return;
    // Set before the call, so a fetch asked for from inside the request function is refused.
    m_fetching = true;
    m_request(maxRows);
}

} // namespace quillmark
