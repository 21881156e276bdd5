#ifndef NMTREEANALYSIS_H
#define NMTREEANALYSIS_H

#include <functional>

#include <QList>
#include <QMultiHash>

class QAbstractItemModel;
class QObject;
class QWidget;
class ModelComponentList;
class NMSqlTableView;

/*! \brief The tree analysis of the Analysis menu: the records of a table are the nodes of a
 *  directed network, each leading through its child column to the record whose parent column
 *  holds that value (0 ends a path); the analysis selects loops, or what lies below or above a
 *  record. The table is the selected map layer's, else the selected table object's.
 */
class NMTreeAnalysis
{
public:
    /*! The view of the table object selected in the panel, or null. */
    using SelectedTableObject = std::function<NMSqlTableView*()>;

    /*! \a parent is the parent of the dialogs; \a layers the legend tree. */
    NMTreeAnalysis(QWidget* parent, ModelComponentList* layers, SelectedTableObject selectedTableObject);

    /*! Runs one analysis (0 loops, 1 top-down, 2 bottom-up) and sets the selection. */
    void treeAnalysis(int mode);
    /*! Finds the table and asks for the parent and child columns; \a model is null when the
     *  analysis cannot run, \a type is 0 for a layer, 1 for a table object and -1 for none. */
    void treeAdmin(QAbstractItemModel*& model, int& parIdx, int& childIdx, QObject*& obj, int& type);

    /*! The rows of \a model that the traversal of \a mode from \a startId selects. */
    static QList<int> processTree(QAbstractItemModel* model, int parIdx, int childIdx, long long startId,
                                  long long stopId, int mode);
    /*! The traversal from \a rootId; false when it met an identifier already in \a idHistory. */
    static bool checkTree(long long rootId, long long stopId, QList<long long>& idHistory,
                          const QMultiHash<long long, long long>& treeMap);
    /*! Sorts \a list from \a left to \a right in place. */
    static void quicksort(QList<int>& list, int left, int right, bool asc);

private:
    QWidget* mParent;
    ModelComponentList* mLayers;
    SelectedTableObject mSelectedTableObject;
};

#endif
