#ifndef NMSTREAMINGIMAGEFILEWRITERWRAPPERFACTORY_H
#define NMSTREAMINGIMAGEFILEWRITERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"

/*! \brief The factory of libimagewriterplugin: offers NMStreamingImageFileWriterWrapper as the
 *  sink "ImageWriter". */
class NMStreamingImageFileWriterWrapperFactory : public NMWrapperFactory
{
    Q_OBJECT

public:
    explicit NMStreamingImageFileWriterWrapperFactory(QObject* parent = nullptr);

    NMProcess* createWrapper() override;
    bool isSinkProcess() override { return true; }
    QString getWrapperClassName() override { return QStringLiteral("NMStreamingImageFileWriterWrapper"); }
    QString getComponentAlias() override { return QStringLiteral("ImageWriter"); }
};

#endif
