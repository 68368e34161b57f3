// Reading the particle file ("particles/particles.xml") into particle
// templates and effect definitions.
//
// The document is <particle_file><body> ... </body></particle_file>, with every
// "particleTemplate" and every "emitter" a child of "body". The "name" of a
// template, an emitter and a particle set is an attribute of its element
// (docs/particle-file.md describes the whole format). Numbers are read
// without the locale.
#pragma once

#include "Game/Session/Effects/ParticleEffect.h"

#include <string>
#include <vector>

class TiXmlDocument;

// What one particle file holds. The definitions point into `templates`, so
// the vector must not be changed once read.
struct ParticleLibrary
{
    std::vector<ParticleTemplate> templates;
    std::vector<ParticleEffectDef> effects;

    void Clear();
};

// Reads a parsed particle document into out (emptied first). Textures load
// as "<folder>/<texture>.tex" through the texture cache. When names is given
// it receives every template's name in file order. Anything the reader has to
// leave out (a set with no template to use, a name cut to fit) is logged as a
// warning naming the file. False when the document has no "particle_file" /
// "body"; out is empty then.
bool ReadParticleDocument(const TiXmlDocument& document, const char* folder, ParticleLibrary& out,
                          std::vector<std::string>* names);
