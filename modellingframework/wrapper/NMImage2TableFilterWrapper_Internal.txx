#ifndef NMIMAGE2TABLEFILTERWRAPPER_INTERNAL_TXX
#define NMIMAGE2TABLEFILTERWRAPPER_INTERNAL_TXX

#include "NMImage2TableFilterWrapper_Internal.h"

#include "NMEnumeratedValue.h"
#include "NMImage2TableFilterWrapper.h"
#include "NMTableFilterTyped.txx"
#include "nmlog.h"
#include "otbImage2TableFilter.txx"

template <class TPixel, unsigned int VDim>
void NMImage2TableFilterWrapper_Internal<TPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, NMImage2TableFilterWrapper* proc, unsigned int /*step*/,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    auto* f = proc->template filterToLink<otb::Image2TableFilter<otb::Image<TPixel, VDim>>>(filter);
    std::string text;
    if (proc->stepText("TableFileName", text))
    {
        f->SetTableFileName(text);
    }
    if (proc->stepText("TableName", text))
    {
        f->SetTableName(text);
    }
    if (proc->stepText("ImageVarName", text))
    {
        f->SetImageVarName(text);
    }
    if (proc->stepText("UpdateMode", text))
    {
        // 0 inserts rows, any other whole number updates them; a text such as "yes" would insert
        // where it asks for updates, so only an empty text stands for the default 0
        bool ok = false;
        const int mode = QString::fromStdString(text).toInt(&ok);
        if (!ok && !text.empty())
        {
            proc->throwError(NMMfwException::NMProcess_InvalidParameter,
                             NMEnumeratedRefusal(QStringLiteral("UpdateMode"), QString::fromStdString(text),
                                                 QStringLiteral("0 (insert), any other whole number (update)")));
        }
        f->SetUpdateMode(mode);
    }
    if (proc->stepText("NcImageContainer", text))
    {
        f->SetNcImageContainer(text);
    }
    if (proc->stepText("NcGroupName", text))
    {
        f->SetNcGroupName(text);
    }
    std::vector<std::string> names;
    if (proc->stepNames("DimVarNames", names))
    {
        f->SetDimVarNames(names);
    }
    if (proc->stepNames("AuxVarNames", names))
    {
        f->SetAuxVarNames(names);
    }
    std::vector<int> numbers;
    QString refusal;
    if (proc->stepIntegers("StartIndex", numbers, refusal))
    {
        f->SetStartIndex(numbers);
    }
    if (refusal.isEmpty() && proc->stepIntegers("Size", numbers, refusal))
    {
        f->SetSize(numbers);
    }
    if (!refusal.isEmpty())
    {
        // specified: the error line names this function
        NMErr("NMImage2TableFilterWrapper_Internal", << refusal.toStdString());
        proc->throwError(NMMfwException::NMProcess_InvalidParameter, refusal);
    }
}

#endif
