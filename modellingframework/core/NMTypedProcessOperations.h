#ifndef NMTYPEDPROCESSOPERATIONS_H
#define NMTYPEDPROCESSOPERATIONS_H

#include <QMap>
#include <QString>

#include "itkProcessObject.h"

class NMModelComponent;

/*! Declares, inside a process plug-in's typed class template (NMX_Internal<TIn, TOut, D>), the
 *  static operations the pixel-pair members of NMProcess (NMProcess.txx) call; each leaves a filter
 *  of another type alone:
 *  - createInstance: replaces \a filter by a new filter of the instance;
 *  - setNthInput: connects \a dataObj as input \a idx; false, connecting nothing, when it is no
 *    image of the instance's input type;
 *  - getOutput: the filter's output image \a idx, or null;
 *  - internalLinkParameters: applies \a proc's parameters for the current step to the filter.
 *  The definitions (.txx) are compiled once per input pixel type in the units generated from the
 *  plug-in's _Internal.cpp.in. */
#define NM_TYPED_PROCESS_OPERATIONS(Wrapper)                                                                           \
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;                                                       \
    static void createInstance(FilterPointer& filter, unsigned int numBands);                                          \
    static bool setNthInput(FilterPointer& filter, unsigned int numBands, unsigned int idx, itk::DataObject* dataObj,  \
                            const QString& name);                                                                      \
    static itk::DataObject* getOutput(FilterPointer& filter, unsigned int numBands, unsigned int idx);                 \
    static void internalLinkParameters(FilterPointer& filter, unsigned int numBands, Wrapper* proc, unsigned int step, \
                                       const QMap<QString, NMModelComponent*>& repo);

#endif
