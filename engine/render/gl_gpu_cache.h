#pragma once
// The GPU copies of meshes and textures, made on first use, remade when their source changes, and
// dropped once nothing holds the source any more.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/gl_util.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace vollary {

struct GpuMesh {
    std::weak_ptr<Mesh> owner;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    uint64_t revision = 0;
};

class GpuCache {
public:
    GpuCache() = default;
    ~GpuCache();
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;

    // The vertex array of a mesh: position, normal, uv and colour per vertex.
    GpuMesh& upload(const MeshHandle& src);
    // The texture object of a texture, repeating, mipmapped when smooth.
    GLuint texture(const TextureHandle& src);
    // Drops GPU copies of meshes and textures nobody holds any more.
    void sweep();

private:
    struct GpuTexture {
        std::weak_ptr<Texture> owner;
        GLuint id = 0;
        uint64_t revision = 0;
    };
    static void release(GpuMesh& m);

    std::unordered_map<uint64_t, GpuMesh> meshes_;
    std::unordered_map<uint64_t, GpuTexture> textures_;
};

}  // namespace vollary
