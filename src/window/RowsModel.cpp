/*
 * Turns the workspace's audited photos into table cells, through a list of indexes, `shown_`, that
 * the current filter lets through. A view asks for a line, the line is looked up in `shown_`, and
 * the index found there picks the item in the workspace, whose texts come from Presentation. The
 * workspace sends no signal here, so `refresh()` has to be called after its rows or filter change;
 * until then the old indexes are applied to whatever the workspace holds.
 */
#include "RowsModel.h"

#include "Corvale.h"
#include "Presentation.h"
#include "TextStyles.h"

#include <QFont>
#include <algorithm>

RowsModel::RowsModel(const Corvale& workspace, QObject* parent)
    : QAbstractTableModel(parent), workspace_(workspace), generation_(workspace.rowsGeneration()),
      filter_(workspace.filter()),
      shown_(Presentation::shownRows(workspace.rows(), workspace.filter())) {}

void RowsModel::refresh() {
    // Both must match: a new filter over the same rows changes the lines shown without changing
    // the generation. Returning early also spares the views a reset, which would drop their
    // selection.
    if (generation_ == workspace_.rowsGeneration() && filter_ == workspace_.filter()) {
        return;
    }
    // `rowCount()` reads `shown_`, so the list may change only between the begin and end calls,
    // which tell the views to discard their indexes.
    beginResetModel();
    generation_ = workspace_.rowsGeneration();
    filter_ = workspace_.filter();
    shown_ = Presentation::shownRows(workspace_.rows(), filter_);
    endResetModel();
}

int RowsModel::lineOf(std::size_t index) const {
    const auto at = std::lower_bound(shown_.begin(), shown_.end(), index);
    return at != shown_.end() && *at == index ? static_cast<int>(at - shown_.begin()) : -1;
}

// `line` must be within `shown_`; nothing is checked here. The indexes were taken from `rows()`
// but are used on `items()`, so both lists must keep the same order.
const PhotoAudit::Item& RowsModel::itemAt(int line) const {
    return workspace_.items()[shown_[static_cast<std::size_t>(line)]];
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    // Guards the unchecked lookup in `itemAt()`.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const PhotoAudit::Item& photo = itemAt(index.row());
    const AuditRow& row = photo.row;
    const std::string& file = photo.path.empty() ? row.id() : photo.path;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case item:
            return QString::fromStdString(Presentation::itemCell(row));
        case found:
            return QString::fromStdString(Presentation::foundCell(row));
        case copy:
            return QString::fromStdString(Presentation::shownCopyCell(photo));
        default:
            return {};
        }
    // What a screen reader says for each cell: the photo by its file rather than a run of hex
    // digits, and words where the cell shows a symbol or nothing.
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case item:
            return QString::fromStdString(file);
        case found:
            return QString::fromStdString(Presentation::spokenFound(row));
        case copy:
            return QString::fromStdString(Presentation::spokenCopy(photo));
        default:
            return {};
        }
    case Qt::AccessibleDescriptionRole:
        return index.column() == item
                   ? tr("Item %1").arg(QString::fromStdString(Presentation::itemCell(row)))
                   : QVariant();
    case Qt::FontRole:
        return index.column() == item ? TextStyle::monospaced(TextStyle::body())
                                      : TextStyle::body();
    case Qt::ToolTipRole:
        switch (index.column()) {
        // The photo behind the line, by its path below the audited folder.
        case item:
            return QString::fromStdString(file);
        case found:
            return QString::fromStdString(file + " \u00b7 " + Presentation::spokenFound(row));
        case copy: {
            return photo.copy.state == PhotoAudit::CopyOutcome::State::skipped
                       ? tr("Skipped: %1").arg(QString::fromStdString(photo.copy.detail))
                       : QVariant();
        }
        default:
            return {};
        }
    case idRole:
        return QString::fromStdString(row.id());
    default:
        return {};
    }
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) {
        return {};
    }
    // Has to come before the display role check below, which would turn the tooltip away.
    if (role == Qt::ToolTipRole && section == item) {
        return tr("The item ID: a keyed digest of the photo's path below the audited folder, "
                  "which names the photo in reports without giving its name away. The table "
                  "shows its first 12 characters; reports, comparisons and the copies' names "
                  "(Photo-<item ID>.png) use all 24.");
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case item:
        return tr("Item");
    case found:
        return tr("Found");
    case copy:
        return tr("Copy");
    default:
        return {};
    }
}
