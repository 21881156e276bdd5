// The tree analysis of the Analysis menu, run by NMTreeAnalysis over the selected map layer or
// table object.
#include "NMTreeAnalysis.h"
#include "ORVANEMainWin.h"

void ORVANEMainWin::treeFindLoops()
{
    treeAnalysis(0);
}

void ORVANEMainWin::treeSelTopDown()
{
    treeAnalysis(1);
}

void ORVANEMainWin::treeSelBottomUp()
{
    treeAnalysis(2);
}

// The three slots above differ only in the number they pass, 0, 1 or 2, which has to match the
// modes NMTreeAnalysis tests for.
void ORVANEMainWin::treeAnalysis(const int& mode)
{
    mTreeAnalysis->treeAnalysis(mode);
}

// The pointers are taken by reference too, so the callee can set the model and the object for the
// caller.
void ORVANEMainWin::treeAdmin(QAbstractItemModel*& model, int& parIdx, int& childIdx, QObject*& obj, int& type)
{
    mTreeAnalysis->treeAdmin(model, parIdx, childIdx, obj, type);
}

QList<int> ORVANEMainWin::processTree(QAbstractItemModel*& model, int& parIdx, int& childIdx, long long startId,
                                      long long stopId, int mode)
{
    return NMTreeAnalysis::processTree(model, parIdx, childIdx, startId, stopId, mode);
}

// idHistory is open to change by the callee, while treeMap is read only and can hold several
// values for one key.
bool ORVANEMainWin::checkTree(const long long& rootId, const long long& stopId, QList<long long>& idHistory,
                              const QMultiHash<long long, long long>& treeMap)
{
    return NMTreeAnalysis::checkTree(rootId, stopId, idHistory, treeMap);
}

// Works on the caller's list in place; nothing is returned.
void ORVANEMainWin::quicksort(QList<int>& list, int left, int right, bool asc)
{
    NMTreeAnalysis::quicksort(list, left, right, asc);
}
