#pragma once

#include "db/TQuery.h"
#include "db/TSchema.h"

#include <QAbstractTableModel>

#include <functional>

namespace quillmark {

// A query tab's result as the grid sees it: the rows fetched so far. Asks for the next packet
// through the request function when the view scrolls to the end, and never waits for it; the
// rows arrive in addPacket(). GUI thread only.
class TResultModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using TFetchRequest = std::function<void(int maxRows)>;

    explicit TResultModel(TFetchRequest request, QObject* parent = nullptr);

    void open(const QList<TFieldDef>& fields);
    // pendingAnswers: whether a packet asked for is still going to arrive (and must be dropped).
    void close(bool pendingAnswers = true);
    bool isOpen() const { return m_open; }
    bool eof() const { return m_eof; }
    // While paused nothing is fetched (an export owns the result meanwhile).
    void setPaused(bool on) { m_paused = on; }
    const QList<TFieldDef>& fields() const { return m_fields; }
    QVariant value(int row, int column) const;
    // The row the indicator column marks.
    void setCurrentRow(int row);

    // An answer to a request; the model drops answers asked for before the last close.
    void addPacket(const TRowPacket& rows, bool eof, const QString& error);
    // Rows read from the result by someone else (the tab's export), in order.
    void appendRows(const TRowPacket& rows);
    const TRowPacket& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // The next packet of up to maxRows rows (reading all rows asks for larger packets).
    void fetchMoreRows(int maxRows);
    // Whether a packet asked for has not come yet.
    bool fetching() const { return m_fetching; }
    // No more rows are asked for (a cancelled read); the rows read stay.
    void stopReading() { m_eof = true; }

signals:
    void fetchFailed(const QString& error);
    void firstRowsArrived();
    // Each answer, after its rows went in.
    void packetArrived();

private:
    TFetchRequest m_request;
    QList<TFieldDef> m_fields;
    TRowPacket m_rows;
    bool m_open = false;
    bool m_paused = false;
    bool m_eof = true;
    bool m_fetching = false;
    int m_discard = 0;
    int m_currentRow = -1;
};

} // namespace quillmark
