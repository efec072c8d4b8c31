/*
 * Each mesh or texture id has one GPU copy, made on first use and filled again when the source's
 * revision changes. The entries hold only a weak owner, so caching does not keep a source alive.
 * Nothing is freed during lookup: sweep has to be called to drop copies whose source is gone. All
 * of it needs a current GL context, the destructor included.
 */
#include "engine/render/gl_gpu_cache.h"

#include <vector>

namespace vollary {

GpuCache::~GpuCache() {
    for (auto& [id, m] : meshes_) release(m);
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
}

void GpuCache::release(GpuMesh& m) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    // Zeroed so a second release does nothing and upload would see the mesh as not created.
    m.vao = m.vbo = m.ibo = 0;
}

GpuMesh& GpuCache::upload(const MeshHandle& src) {
    GpuMesh& g = meshes_[src->id()];
    // An entry just added by the lookup has no vertex array, so it falls through to the upload. A
    // changed mesh keeps its GL names and only gets new contents.
    if (g.vao && g.revision == src->revision()) return g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    g.owner = src;
    g.revision = src->revision();
    const Mesh& m = *src;
    std::vector<float> data;
    data.reserve(m.positions.size() * 12);
    for (size_t i = 0; i < m.positions.size(); ++i) {
        const glm::vec3 p = m.positions[i];
        // Missing attributes get defaults per vertex: a normal pointing up, uv at zero and white.
        // A list shorter than the positions is therefore allowed.
        const glm::vec3 n = i < m.normals.size() ? m.normals[i] : glm::vec3(0, 1, 0);
        const glm::vec2 uv = i < m.uvs.size() ? m.uvs[i] : glm::vec2(0);
        const glm::vec4 c = i < m.colours.size() ? m.colours[i] : glm::vec4(1);
        data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
    }
    std::vector<uint32_t> indices;
    indices.reserve(m.indices.size());
    // An index past the last position would make the GPU read outside the vertex buffer.
    for (uint32_t i : m.indices)
        if (i < m.positions.size()) indices.push_back(i);
    // Integer division cuts the list to whole triangles, so 8 indices become 6.
    indices.resize(indices.size() / 3 * 3);
    // Bound before the index buffer, because the vertex array records that binding. It is unbound
    // at the end so that later buffer binds do not alter it.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    auto attr = [&](GLuint loc, GLint n, size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset * sizeof(float)));
    };
    // Location, component count and offset in floats. The parts add up to 3 + 3 + 2 + 4 = 12, the
    // stride, and must follow the order of the insert above.
    attr(0, 3, 0);
    attr(1, 3, 3);
    attr(2, 2, 6);
    attr(3, 4, 8);
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(indices.size());
    return g;
}

GLuint GpuCache::texture(const TextureHandle& src) {
    GpuTexture& t = textures_[src->id()];
    if (t.id && t.revision == src->revision()) return t.id;
    if (!t.id) glGenTextures(1, &t.id);
    t.owner = src;
    t.revision = src->revision();
    glBindTexture(GL_TEXTURE_2D, t.id);
    // A texture without a size or with too few bytes is uploaded as one white texel instead of
    // reading past its data.
    const bool ok = src->width > 0 && src->height > 0 &&
                    src->rgba.size() >= static_cast<size_t>(src->width) * static_cast<size_t>(src->height) * 4;
    const uint8_t white[4] = {255, 255, 255, 255};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ok ? src->width : 1, ok ? src->height : 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 ok ? src->rgba.data() : white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Mipmaps are made after each upload, since they derive from the level just written. The
    // nearest filters below use none.
    if (src->smooth) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return t.id;
}

void GpuCache::sweep() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired()) {
            release(it->second);
            // erase returns the next entry, so the loop advances only when nothing was removed.
            it = meshes_.erase(it);
        } else ++it;
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else ++it;
    }
}

}  // namespace vollary
