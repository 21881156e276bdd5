/*
 * Creates image writer processes without a QObject parent, which leaves their lifetime to the
 * caller, and exports the factory from the plug-in.
 */
#include "NMStreamingImageFileWriterWrapperFactory.h"

#include "NMStreamingImageFileWriterWrapper.h"

NMStreamingImageFileWriterWrapperFactory::NMStreamingImageFileWriterWrapperFactory(QObject* parent)
    : NMWrapperFactory(parent)
{
}

NMProcess* NMStreamingImageFileWriterWrapperFactory::createWrapper()
{
    return new NMStreamingImageFileWriterWrapper(nullptr);
}

NM_EXPORT_WRAPPER_FACTORY(NMStreamingImageFileWriterWrapperFactory)
