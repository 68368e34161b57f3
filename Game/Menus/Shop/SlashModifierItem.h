// A blade item: how the blade trail looks (colours and their mode, particle
// effects, trail and head textures, the trail's shape and movement, a slow
// stop) and sounds (swipe, impact and combo sets and a looping swipe sound),
// all read from the item's "slashModInfo" element. Equipping it hands the
// look to the blade style; the item manager plays its sounds while it stays
// equipped. Main thread only.
#pragma once

#include "Core/Math/Colour.h"
#include "Game/Menus/Shop/BladeLoopSound.h"
#include "Game/Menus/Shop/BladeSoundSet.h"
#include "Game/Menus/Shop/Item.h"

#include <cstdint>
#include <string>
#include <vector>

class SlashModifierItem final : public Item
{
public:
    // Silences the loop sound.
    void OnUnequip() override;
    // Applies the look to the blade style and resets the sound sets.
    void OnEquip() override;
    void Load(const TiXmlElement& element) override;

    const std::vector<Pelvane::Colour>& GetColours() const { return colours; }
    int32_t GetColourMode() const { return colourMode; }
    float GetColourSpeed() const { return colourSpeed; }
    bool HasDirectionalParticles() const { return directionalParticles; }
    const std::string& GetParticles() const { return particles; }
    // The trail texture's base name (the style loads "<name>.tex"); empty
    // for none.
    const std::string& GetTrailTexture() const { return trailTexture; }
    // The head texture's file name ("<texture>.tex"); empty for none.
    const std::string& GetHeadTexture() const { return headTexture; }
    const std::string& GetContactParticles() const { return contactParticles; }
    const std::string& GetReleaseParticles() const { return releaseParticles; }
    float GetSwipeSpeed() const { return swipeSpeed; }
    float GetStartThickness() const { return startThickness; }
    float GetEndThickness() const { return endThickness; }
    float GetLength() const { return length; }
    float GetPointScale() const { return pointScale; }
    bool HasSlashFlash() const { return slashFlash; }
    bool FlipsForUpsideDown() const { return flipForUpsideDown; }
    float GetUvLength() const { return uvLength; }
    float GetHeadWidth() const { return headWidth; }
    float GetHeadHeight() const { return headHeight; }
    float GetHeadTween() const { return headTween; }
    bool HasWaveMovement() const { return waveMovement; }
    float GetMovementSpeed() const { return movementSpeed; }
    float GetMovementStrength() const { return movementStrength; }
    bool HasSlowStop() const { return slowStop; }
    float GetVelocityDecrease() const { return velocityDecrease; }
    float GetMinimumVelocity() const { return minimumVelocity; }
    float GetMaximumVelocity() const { return maximumVelocity; }
    float GetFadeDecrease() const { return fadeDecrease; }
    float GetFadePerSpeed() const { return fadePerSpeed; }

    BladeSoundSet& GetSwipeSounds() { return swipeSounds; }
    BladeSoundSet& GetImpactSounds() { return impactSounds; }
    BladeSoundSet& GetComboSounds() { return comboSounds; }
    BladeLoopSound& GetLoopSound() { return loopSound; }

private:
    std::vector<Pelvane::Colour> colours;
    int32_t colourMode = 0;
    float colourSpeed = 1.0f;
    bool directionalParticles = false;
    std::string particles;
    std::string trailTexture;
    std::string headTexture;
    std::string contactParticles;
    std::string releaseParticles;
    float swipeSpeed = 1.0f;
    float startThickness = 1.0f;
    float endThickness = 0.0f;
    float length = 1.0f;
    float pointScale = 1.0f;
    bool slashFlash = false;
    bool flipForUpsideDown = false;
    float uvLength = 0.0f;
    float headWidth = 0.0f;
    float headHeight = 0.0f;
    float headTween = 360.0f;
    bool waveMovement = false;
    float movementSpeed = 0.0f;
    float movementStrength = 0.0f;
    bool slowStop = false;
    float velocityDecrease = 0.0f;
    float minimumVelocity = 0.0f;
    float maximumVelocity = 0.0f;
    float fadeDecrease = 0.0f;
    float fadePerSpeed = 0.0f;
    BladeSoundSet swipeSounds;
    BladeSoundSet impactSounds;
    BladeSoundSet comboSounds;
    BladeLoopSound loopSound;
};
