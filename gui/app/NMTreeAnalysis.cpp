// The tree analysis of the Analysis menu: the records of a table are the nodes of a directed
// network, each leading through its child column to the record whose parent column holds that
// value (0 ends a path); the analysis selects loops, or what lies below or above a record.
#include "NMTreeAnalysis.h"

#include <algorithm>
#include <functional>

#include <QHash>
#include <QMessageBox>
#include <QSet>
#include <QSqlQueryModel>
#include <QSqlTableModel>
#include <QVector>

#include "ModelComponentList.h"
#include "NMGlobalHelper.h"
#include "NMLayer.h"
#include "NMSqlTableView.h"
#include "nmMainWinUnits.h"

namespace
{
const long long kNoStartId = -9999;

// the texts keep the main window's translation context
using nmmainwin::tr;

void informUser(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    NMGlobalHelper::execDialog(&box);
}
} // namespace

NMTreeAnalysis::NMTreeAnalysis(QWidget* parent, ModelComponentList* layers, SelectedTableObject selectedTableObject)
    : mParent(parent), mLayers(layers), mSelectedTableObject(std::move(selectedTableObject))
{
}

void NMTreeAnalysis::treeAnalysis(int mode)
{
    QAbstractItemModel* model = nullptr;
    int parIdx = -1;
    int childIdx = -1;
    QObject* obj = nullptr;
    int type = -1;
    treeAdmin(model, parIdx, childIdx, obj, type);
    if (model == nullptr || parIdx < 0 || childIdx < 0 || obj == nullptr)
    {
        return;
    }

    auto* layer = type == 0 ? qobject_cast<NMLayer*>(obj) : nullptr;
    auto* view = type == 1 ? qobject_cast<NMSqlTableView*>(obj) : nullptr;
    if (layer == nullptr && view == nullptr)
    {
        return;
    }
    const QItemSelection selection = layer != nullptr ? layer->getSelection() : view->getSelection();
    if (mode > 0 && selection.isEmpty())
    {
        informUser(mParent, tr("Tree Selection"),
                   tr("Please select an item indicating the starting position of the tree selection!"));
        return;
    }

    int startRow = -1;
    long long startId = kNoStartId;
    if (!selection.isEmpty())
    {
        startRow = selection.first().top();
        startId = model->index(startRow, parIdx).data(Qt::DisplayRole).toLongLong();
    }

    NMGlobalHelper::startBusy();
    QList<int> rows = processTree(model, parIdx, childIdx, startId, 0, mode);
    if (startRow >= 0)
    {
        rows << startRow;
    }
    if (rows.size() > 1)
    {
        quicksort(rows, 0, rows.size() - 1, true);
    }
    const QItemSelection result = NMGlobalHelper::selectRows(model, rows);
    if (layer != nullptr)
    {
        layer->setSelection(result);
    }
    else
    {
        view->setSelection(result);
    }
    NMGlobalHelper::endBusy();
}

void NMTreeAnalysis::treeAdmin(QAbstractItemModel*& model, int& parIdx, int& childIdx, QObject*& obj, int& type)
{
    model = nullptr;
    parIdx = -1;
    childIdx = -1;
    obj = nullptr;
    type = -1;

    NMLayer* layer = mLayers != nullptr ? mLayers->getSelectedLayer() : nullptr;
    if (layer != nullptr && layer->getTable() != nullptr)
    {
        model = layer->getTable();
        obj = layer;
        type = 0;
    }
    if (model == nullptr)
    {
        NMSqlTableView* view = mSelectedTableObject();
        if (view != nullptr && view->getModel() != nullptr)
        {
            model = view->getModel();
            obj = view;
            type = 1;
        }
    }
    if (model == nullptr)
    {
        informUser(mParent, tr("Tree Analysis"), tr("Please select either a Map Layer or a Table Object!"));
        obj = nullptr;
        type = -1;
        return;
    }

    if (auto* sqlModel = qobject_cast<QSqlQueryModel*>(model))
    {
        while (sqlModel->canFetchMore())
        {
            sqlModel->fetchMore();
        }
    }

    // a repeated header name means its last column
    QStringList names;
    QHash<QString, int> columns;
    for (int c = 0; c < model->columnCount(); ++c)
    {
        const QString name = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        names << name;
        columns.insert(name, c);
    }

    bool ok = false;
    const QString parent =
        NMGlobalHelper::getItem(mParent, tr("Tree Analysis"), tr("Please select Parent column:"), names, 0, false, &ok);
    if (!ok || parent.isEmpty())
    {
        model = nullptr;
        return;
    }
    names.removeOne(parent);
    const QString child =
        NMGlobalHelper::getItem(mParent, tr("Tree Analysis"), tr("Please select Child column:"), names, 0, false, &ok);
    if (!ok || child.isEmpty())
    {
        model = nullptr;
        return;
    }
    parIdx = columns.value(parent, -1);
    childIdx = columns.value(child, -1);
}

QList<int> NMTreeAnalysis::processTree(QAbstractItemModel* model, int parIdx, int childIdx, long long startId,
                                       long long stopId, int mode)
{
    // bottom-up follows the links backwards: the child value is the key
    const int keyCol = mode == 2 ? childIdx : parIdx;
    const int valCol = mode == 2 ? parIdx : childIdx;
    // hashed: the traversal looks up every identifier it meets; entries of one key still come
    // newest first
    QMultiHash<long long, long long> treeMap;
    QMultiHash<long long, int> rowMap;
    const int nrows = model->rowCount();
    treeMap.reserve(nrows);
    rowMap.reserve(nrows);
    for (int row = 0; row < nrows; ++row)
    {
        const long long key = model->index(row, keyCol).data(Qt::DisplayRole).toLongLong();
        treeMap.insert(key, model->index(row, valCol).data(Qt::DisplayRole).toLongLong());
        rowMap.insert(key, row);
    }

    QSet<int> result;
    QList<long long> history;
    if (mode == 0)
    {
        // the rows found do not depend on the order the keys are examined in, and every entry of
        // a key would run the same traversal again
        const QList<long long> keys = treeMap.contains(startId) ? QList<long long>{startId} : treeMap.uniqueKeys();
        for (const long long key : keys)
        {
            history.clear();
            if (!checkTree(key, stopId, history, treeMap))
            {
                const auto row = rowMap.constFind(history.last());
                if (row != rowMap.cend())
                {
                    result.insert(row.value());
                }
            }
        }
    }
    else if (treeMap.contains(startId))
    {
        history << startId;
        checkTree(startId, stopId, history, treeMap);
        QSet<long long> visited;
        for (const long long id : history)
        {
            if (visited.contains(id))
            {
                continue;
            }
            visited.insert(id);
            for (auto row = rowMap.constFind(id); row != rowMap.cend() && row.key() == id; ++row)
            {
                result.insert(row.value());
            }
        }
    }
    return result.values();
}

bool NMTreeAnalysis::checkTree(long long rootId, long long stopId, QList<long long>& idHistory,
                               const QMultiHash<long long, long long>& treeMap)
{
    // A depth-first walk over an explicit stack: long chains would exhaust the call stack. Each
    // identifier's values are visited newest first; a stop value ends that identifier's walk
    // with true, a value already seen makes it false, any other value takes the result of its
    // own walk, and an identifier answers the result of the last value it visited.
    struct Frame
    {
        long long id;
        QMultiHash<long long, long long>::const_iterator next;
        bool result;
    };
    QSet<long long> seen(idHistory.cbegin(), idHistory.cend());
    QVector<Frame> stack;
    stack.append(Frame{rootId, treeMap.constFind(rootId), true});
    bool answer = true;
    while (!stack.isEmpty())
    {
        Frame& frame = stack.last();
        bool done = frame.next == treeMap.cend() || frame.next.key() != frame.id;
        bool result = frame.result;
        if (!done)
        {
            const long long value = frame.next.value();
            ++frame.next;
            if (value == stopId)
            {
                idHistory.append(value);
                done = true;
                result = true;
            }
            else if (seen.contains(value))
            {
                frame.result = false;
            }
            else
            {
                idHistory.append(value);
                seen.insert(value);
                stack.append(Frame{value, treeMap.constFind(value), true});
            }
        }
        if (done)
        {
            stack.removeLast();
            if (stack.isEmpty())
            {
                answer = result;
            }
            else
            {
                stack.last().result = result;
            }
        }
    }
    return answer;
}

void NMTreeAnalysis::quicksort(QList<int>& list, int left, int right, bool asc)
{
    if (left < 0 || right >= list.size() || left >= right)
    {
        return;
    }
    if (asc)
    {
        std::sort(list.begin() + left, list.begin() + right + 1);
    }
    else
    {
        std::sort(list.begin() + left, list.begin() + right + 1, std::greater<int>());
    }
}
