#ifndef NMSQLITEPROCESSORWRAPPER_INTERNAL_TXX
#define NMSQLITEPROCESSORWRAPPER_INTERNAL_TXX

#include "NMSQLiteProcessorWrapper_Internal.h"

#include "NMSQLiteProcessorWrapper.h"
#include "NMTableFilterTyped.txx"
#include "otbSQLiteProcessor.txx"

template <class TPixel, unsigned int VDim>
void NMSQLiteProcessorWrapper_Internal<TPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, NMSQLiteProcessorWrapper* proc, unsigned int step,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    auto* f = proc->template filterToLink<otb::SQLiteProcessor<otb::Image<TPixel, VDim>>>(filter);
    std::string sql;
    if (proc->stepStatement(sql))
    {
        f->SetSQLStatement(sql);
    }
    f->SetSQLParameters(proc->stepParameters());
    f->SetImageNames(proc->stepInputNames(step));
}

#endif
