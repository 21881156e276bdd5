#ifndef VERTEXMANAGER_H
#define VERTEXMANAGER_H

#include <map>
#include <string>

class vtkPoints;

/*! \brief Gives each distinct vertex one point of a caller's point set: vertices are the same
 *  when their coordinates print alike with 13 significant digits ("%12.12e" each), so 0 and
 *  -0 stay apart; the first occurrence fixes the point's coordinates.
 */
class VertexManager
{
public:
    /*! \a pts receives the points; it is neither owned nor reference counted. */
    explicit VertexManager(vtkPoints* pts);

    /*! The point id of \a v, appending \a v to the point set when its key is new. */
    int GetVertexId(const double* v);

private:
    vtkPoints* points;
    std::map<std::string, int> vertexNamesToIndex;
};

#endif
