#include "VertexManager.h"

#include <cstdio>

#include "vtkPoints.h"

VertexManager::VertexManager(vtkPoints* pts) : points(pts)
{
}

int VertexManager::GetVertexId(const double* v)
{
    char key[200];
    std::snprintf(key, sizeof(key), "%12.12e,%12.12e,%12.12e", v[0], v[1], v[2]);
    auto it = vertexNamesToIndex.find(key);
    if (it != vertexNamesToIndex.end())
    {
        return it->second;
    }
    const int id = static_cast<int>(points->GetNumberOfPoints());
    points->InsertNextPoint(v);
    vertexNamesToIndex.emplace(key, id);
    return id;
}
