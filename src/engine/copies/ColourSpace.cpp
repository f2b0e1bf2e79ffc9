// The one door to lcms2: every decoded image reaches sRGB here.

#include "Limits.h"
#include "copies/Pixels.h"

#include <array>
#include <cmath>
#include <lcms2.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace PhotoAudit::Copies {
namespace {

struct ProfileClose {
    void operator()(void* p) const noexcept { cmsCloseProfile(p); }
};
struct TransformDelete {
    void operator()(void* t) const noexcept { cmsDeleteTransform(t); }
};
struct CurveFree {
    void operator()(cmsToneCurve* c) const noexcept { cmsFreeToneCurve(c); }
};
using Profile = std::unique_ptr<void, ProfileClose>;
using Transform = std::unique_ptr<void, TransformDelete>;
using Curve = std::unique_ptr<cmsToneCurve, CurveFree>;

// One intent and no optional flags for every image: the bytes of a rendition must depend on
// the stored image alone. Perceptual falls back to relative colorimetric for the matrix-shaper
// profiles that cameras and phones embed.
constexpr cmsUInt32Number intent = INTENT_PERCEPTUAL;

Profile openEmbedded(const Bytes& bytes) {
    if (bytes.empty()) {
        return Profile();
    }
    return Profile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

// A PNG without iCCP but with gAMA and/or cHRM: the missing half is taken from sRGB.
Profile fromPngChunks(const ColourSource& colour) {
    if (!colour.gamma && !colour.chromaticities) {
        return Profile();
    }
    std::array<double, 8> c{0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
    if (colour.chromaticities) {
        c = *colour.chromaticities;
    }
    Curve curve;
    if (colour.gamma) {
        // gAMA holds the encoding exponent; a value of zero or a wildly large one cannot describe
        // a display and is ignored, as viewers do.
        if (!(*colour.gamma > 0.01 && *colour.gamma < 100.0)) {
            return Profile();
        }
        curve.reset(cmsBuildGamma(nullptr, 1.0 / *colour.gamma));
    } else {
        const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
        curve.reset(cmsBuildParametricToneCurve(nullptr, 4, srgb));
    }
    if (!curve) {
        return Profile();
    }
    const cmsCIExyY white{c[0], c[1], 1.0};
    const cmsCIExyYTRIPLE primaries{{c[2], c[3], 1.0}, {c[4], c[5], 1.0}, {c[6], c[7], 1.0}};
    cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
    return Profile(cmsCreateRGBProfile(&white, &primaries, curves));
}

double srgbEncode(double y) {
    return y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1.0 / 2.4) - 0.055;
}

// The sRGB colorants adapted to the D50 white of the connection space, as lcms builds them.
const std::array<cmsCIEXYZ, 3>& srgbColorants() {
    static const std::array<cmsCIEXYZ, 3> colorants = [] {
        std::array<cmsCIEXYZ, 3> out{};
        const Profile srgb(cmsCreate_sRGBProfile());
        const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                         cmsSigBlueColorantTag};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto* xyz =
                srgb ? static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb.get(), tags[i])) : nullptr;
            if (xyz != nullptr) {
                out[i] = *xyz;
            }
        }
        return out;
    }();
    return colorants;
}

// True for a profile that is the standard sRGB space under whatever name and encoding: a
// matrix-shaper profile with the sRGB colorants (to the precision that profiles store them)
// whose three tone curves give back every 8-bit level. Such pixels are left as untagged ones
// are, because a transform through a tabulated copy of the sRGB curve moves some saturated
// colours by one level. A profile that only calls itself sRGB keeps its own curves and is
// applied.
bool isStandardSrgb(void* profile) {
    if (cmsGetColorSpace(profile) != cmsSigRgbData || cmsGetPCS(profile) != cmsSigXYZData ||
        !cmsIsMatrixShaper(profile) || cmsIsTag(profile, cmsSigAToB0Tag) ||
        cmsIsTag(profile, cmsSigAToB1Tag) || cmsIsTag(profile, cmsSigAToB2Tag)) {
        return false;
    }
    // Stored as s15.16 and often rounded to four decimals; another white or another set of
    // primaries differs in the second decimal.
    constexpr double colorantTolerance = 0.001;
    // Within a third of a level, an encoded value rounds back to itself.
    constexpr double levelTolerance = 1.0 / 3.0;
    const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                          cmsSigBlueColorantTag};
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colorants[i]));
        const cmsCIEXYZ& want = srgbColorants()[i];
        if (xyz == nullptr || std::abs(xyz->X - want.X) > colorantTolerance ||
            std::abs(xyz->Y - want.Y) > colorantTolerance ||
            std::abs(xyz->Z - want.Z) > colorantTolerance) {
            return false;
        }
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, curves[i]));
        if (curve == nullptr) {
            return false;
        }
        for (int level = 0; level < 256; ++level) {
            const double linear =
                cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(level / 255.0));
            if (std::abs(srgbEncode(linear) * 255.0 - level) > levelTolerance) {
                return false;
            }
        }
    }
    return true;
}

// True when the transform leaves every probe colour as it was: a profile that describes sRGB
// under another name is then not applied, so its pixels are not disturbed by rounding.
bool isIdentity(void* transform) {
    std::vector<std::uint8_t> probe;
    probe.reserve((256 * 4 + 16 * 16 * 16) * 4);
    auto add = [&](int r, int g, int b) {
        probe.insert(probe.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b), 255});
    };
    for (int v = 0; v < 256; ++v) {
        add(v, v, v);
        add(v, 0, 0);
        add(0, v, 0);
        add(0, 0, v);
    }
    for (int r = 0; r < 256; r += 17) {
        for (int g = 0; g < 256; g += 17) {
            for (int b = 0; b < 256; b += 17) {
                add(r, g, b);
            }
        }
    }
    std::vector<std::uint8_t> out(probe.size());
    cmsDoTransform(transform, probe.data(), out.data(),
                   static_cast<cmsUInt32Number>(probe.size() / 4));
    for (std::size_t i = 0; i < probe.size(); i += 4) {
        if (probe[i] != out[i] || probe[i + 1] != out[i + 1] || probe[i + 2] != out[i + 2]) {
            return false;
        }
    }
    return true;
}

// Runs a transform over the whole buffer in slices, since lcms counts pixels in 32 bits.
void apply(void* transform, Bytes& pixels) {
    constexpr std::size_t slice = std::size_t{1} << 24;
    const std::size_t count = pixels.size() / bytesPerPixel;
    for (std::size_t first = 0; first < count; first += slice) {
        const std::size_t n = count - first < slice ? count - first : slice;
        std::uint8_t* at = pixels.data() + first * bytesPerPixel;
        // Input and output share one buffer: lcms allows it when both layouts have the same size.
        cmsDoTransform(transform, at, at, static_cast<cmsUInt32Number>(n));
    }
}

// What a colour description asks of the pixels, worked out once: a transform (or a grey table)
// to apply, or nothing at all.
struct Conversion {
    enum class Step { none, transform, grey, cmykComplement } step = Step::none;
    std::shared_ptr<void> transform; // lcms keeps a per-call copy of its cache: shareable
    std::array<std::uint8_t, 256 * 3> grey{};
};

// The sRGB profile as lcms builds it; made afresh for every transform, since a profile object
// is not meant to be shared between threads.
Profile srgbProfile() {
    Profile srgb(cmsCreate_sRGBProfile());
    if (!srgb) {
        throw PhotoFault(Fault::notStandardRendition);
    }
    return srgb;
}

Conversion cmykConversion(const Bytes& profile) {
    Conversion c;
    c.step = Conversion::Step::cmykComplement;
    Profile source = openEmbedded(profile);
    if (source && cmsGetColorSpace(source.get()) == cmsSigCmykData) {
        const Profile srgb = srgbProfile();
        Transform t(
            cmsCreateTransform(source.get(), TYPE_CMYK_8, srgb.get(), TYPE_RGBA_8, intent, 0));
        if (t) {
            c.step = Conversion::Step::transform;
            c.transform = std::shared_ptr<void>(t.release(), TransformDelete{});
        }
    }
    return c;
}

// A grey profile describes one tone curve; R = G = B of the expanded pixels feed it through a
// table of 256 entries, built by lcms from the profile itself.
Conversion greyConversion(const Profile& source) {
    Conversion c;
    const Profile srgb = srgbProfile();
    Transform t(cmsCreateTransform(source.get(), TYPE_GRAY_8, srgb.get(), TYPE_RGB_8, intent, 0));
    if (!t) {
        return c;
    }
    std::array<std::uint8_t, 256> grey{};
    for (std::size_t v = 0; v < grey.size(); ++v) {
        grey[v] = static_cast<std::uint8_t>(v);
    }
    cmsDoTransform(t.get(), grey.data(), c.grey.data(), 256);
    c.step = Conversion::Step::grey;
    return c;
}

// RGB pixels (grey ones expanded to R = G = B included) described by `source`, which may be
// none.
Conversion rgbConversion(Profile source, PixelKind kind) {
    const cmsColorSpaceSignature space = source ? cmsGetColorSpace(source.get()) : cmsSigRgbData;
    if (source && space == cmsSigGrayData && kind == PixelKind::greyAsRgba) {
        return greyConversion(source);
    }
    // A profile of another colour space than the pixels' cannot describe them; it is ignored.
    if (!source || space != cmsSigRgbData || isStandardSrgb(source.get())) {
        return {}; // no description, or the one that untagged pixels have: taken as sRGB
    }
    const Profile srgb = srgbProfile();
    // Without cmsFLAGS_COPY_ALPHA lcms never writes the alpha byte, which the in-place transform
    // then keeps as decoded; it also lets lcms take its faster 8-bit matrix-shaper path.
    Transform t(cmsCreateTransform(source.get(), TYPE_RGBA_8, srgb.get(), TYPE_RGBA_8, intent, 0));
    if (!t || isIdentity(t.get())) {
        return {};
    }
    Conversion c;
    c.step = Conversion::Step::transform;
    c.transform = std::shared_ptr<void>(t.release(), TransformDelete{});
    return c;
}

// Photos of one camera or phone share their profile, so what each embedded profile asks is
// kept for the next image: parsing it, recognising sRGB, building and probing a transform cost
// more than a small picture's whole conversion. Keyed by the profile's digest and the way the
// pixels read; a few entries cover a run, and the oldest goes first.
class Conversions {
public:
    std::shared_ptr<const Conversion> find(const std::string& key) {
        const std::lock_guard lock(mutex_);
        for (const auto& [k, c] : entries_) {
            if (k == key) {
                return c;
            }
        }
        return nullptr;
    }
    void keep(std::string key, std::shared_ptr<const Conversion> conversion) {
        const std::lock_guard lock(mutex_);
        if (entries_.size() >= capacity) {
            entries_.erase(entries_.begin());
        }
        entries_.emplace_back(std::move(key), std::move(conversion));
    }

private:
    static constexpr std::size_t capacity = 8;
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::shared_ptr<const Conversion>>> entries_;
};

std::shared_ptr<const Conversion> embeddedConversion(const Bytes& profile, PixelKind kind) {
    static Conversions known;
    std::string key = digest(profile);
    key += kind == PixelKind::cmyk ? 'c' : kind == PixelKind::greyAsRgba ? 'g' : 'r';
    if (auto found = known.find(key)) {
        return found;
    }
    auto made = std::make_shared<const Conversion>(
        kind == PixelKind::cmyk ? cmykConversion(profile)
                                : rgbConversion(openEmbedded(profile), kind));
    known.keep(std::move(key), made);
    return made;
}

void applyConversion(const Conversion& c, Decoded& image) {
    switch (c.step) {
    case Conversion::Step::none:
        return;
    case Conversion::Step::transform:
        apply(c.transform.get(), image.pixels);
        return;
    case Conversion::Step::grey:
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            std::uint8_t* p = image.pixels.data() + i;
            const std::size_t v = p[0];
            p[0] = c.grey[v * 3];
            p[1] = c.grey[v * 3 + 1];
            p[2] = c.grey[v * 3 + 2];
        }
        return;
    case Conversion::Step::cmykComplement:
        // Without a usable CMYK profile, the plain complement: each ink darkens its channel and
        // black darkens all three, rounded to the nearest value.
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            std::uint8_t* p = image.pixels.data() + i;
            const unsigned k = 255u - p[3];
            for (int ch = 0; ch < 3; ++ch) {
                p[ch] = static_cast<std::uint8_t>(((255u - p[ch]) * k + 127u) / 255u);
            }
        }
        return;
    }
}

} // namespace

void convertToSrgb(Decoded& image) {
    const PixelKind kind = image.kind;
    image.kind = PixelKind::rgba;
    // Nothing else can fail to make the sRGB space, so once is enough to know it can be made.
    static const bool srgbAvailable = Profile(cmsCreate_sRGBProfile()) != nullptr;
    if (!srgbAvailable) {
        throw PhotoFault(Fault::notStandardRendition);
    }
    if (kind == PixelKind::cmyk) {
        applyConversion(*embeddedConversion(image.colour.profile, kind), image);
        // CMYK has no alpha; the fourth byte held black ink.
        for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
            image.pixels[i] = 255;
        }
        image.opaque = true;
        return;
    }
    if (image.colour.declaredSrgb) {
        return;
    }
    if (!image.colour.profile.empty()) {
        applyConversion(*embeddedConversion(image.colour.profile, kind), image);
        return;
    }
    // gAMA and cHRM are a handful of numbers, cheap to turn into a profile each time.
    applyConversion(rgbConversion(fromPngChunks(image.colour), kind), image);
}

} // namespace PhotoAudit::Copies
