#ifndef NMDRAGTEXTS_H
#define NMDRAGTEXTS_H

#include <QLatin1String>

/*! \brief The prefixes of the plain texts that the desktop's widgets drag to each other: a
 *  prefix, a colon and the payload.
 */
namespace NMDragTexts
{
/*! a component kind from the component palette */
constexpr QLatin1String ProcCompList("_NMProcCompList_");
/*! items of the model canvas: their number, or the title of one item that left the canvas */
constexpr QLatin1String ModelScene("_NMModelScene_");
/*! a user model from the main window's list of user models */
constexpr QLatin1String UserModelList("_UserModelList_");
/*! a layer from the layer legend */
constexpr QLatin1String ModelComponentList("_ModelComponentList_");
} // namespace NMDragTexts

#endif
