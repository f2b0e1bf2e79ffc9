// The one door to lcms2: every decoded image reaches sRGB here.

#include "Limits.h"
#include "copies/Copies.h"
#include "copies/Raster.h"
#include "crypto/Digest.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <lcms2.h>
#include <lcms2_plugin.h>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Set by the build to the lcms version that the matrix-shaper tables follow when the lcms2.h found
// is of that version, else to 0 (tools/LcmsPin.cmake).
#ifndef CORVALE_LCMS_TABLES
#error "CORVALE_LCMS_TABLES must say whether the matrix-shaper tables fit this lcms2"
#endif
#if CORVALE_LCMS_TABLES != 0 && CORVALE_LCMS_TABLES != LCMS_VERSION
#error "The matrix-shaper tables were allowed for another lcms2.h than the one included"
#endif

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
Profile fromPngChunks(const Formats::ColourSource& colour) {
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

// Colours that exercise every level of each channel alone and of grey, and a coarse cube of
// mixtures, as opaque RGBA.
const std::vector<std::uint8_t>& probeColours() {
    static const std::vector<std::uint8_t> probe = [] {
        std::vector<std::uint8_t> colours;
        colours.reserve((256 * 4 + 16 * 16 * 16) * 4);
        auto add = [&](int r, int g, int b) {
            colours.insert(colours.end(),
                           {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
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
        return colours;
    }();
    return probe;
}

std::vector<std::uint8_t> throughLcms(void* transform) {
    const std::vector<std::uint8_t>& probe = probeColours();
    std::vector<std::uint8_t> out(probe.size());
    cmsDoTransform(transform, probe.data(), out.data(),
                   static_cast<cmsUInt32Number>(probe.size() / 4));
    return out;
}

bool sameColours(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    for (std::size_t i = 0; i < a.size(); i += 4) {
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) {
            return false;
        }
    }
    return true;
}

// ---- lcms's 8-bit matrix-shaper, evaluated here ----
//
// Most embedded profiles (Display P3, Adobe RGB, camera spaces) are matrix-shaper profiles, and
// lcms turns 8-bit RGB through one of them into a tone curve per channel, a 3x3 matrix in 1.14
// fixed point and a second curve per channel, all tabulated. Through cmsDoTransform each pixel
// then costs three calls through function pointers; the same tables in a plain loop cost a
// fraction of that. The tables are built from the very curves and matrix that lcms's optimiser
// is handed, with its arithmetic step by step (lcms 2.14, cmsopt.c: FillFirstShaper,
// FillSecondShaper, SetMatShaper, MatShaperEval16), so every pixel comes out as lcms makes it;
// a probe against lcms's own transform confirms it for each profile before the tables are used.

struct MatrixShaper {
    std::array<std::array<std::int32_t, 256>, 3> linear{};   // 8-bit level to 1.14
    std::array<std::array<std::int32_t, 3>, 3> matrix{};     // 1.14
    std::array<std::int32_t, 3> offset{};                    // 1.14
    std::array<std::array<std::uint8_t, 16385>, 3> encode{}; // 1.14, clipped, to 8 bits

    void apply(std::uint8_t* p, std::size_t pixels) const {
        for (std::size_t i = 0; i < pixels; ++i, p += Formats::bytesPerPixel) {
            const std::int32_t r = linear[0][p[0]];
            const std::int32_t g = linear[1][p[1]];
            const std::int32_t b = linear[2][p[2]];
            for (std::size_t c = 0; c < 3; ++c) {
                const std::int32_t l =
                    (matrix[c][0] * r + matrix[c][1] * g + matrix[c][2] * b + offset[c] + 0x2000) >>
                    14;
                p[c] = encode[c][static_cast<std::size_t>(l < 0 ? 0 : (l > 16384 ? 16384 : l))];
            }
        }
    }
};

#if CORVALE_LCMS_TABLES
// lcms's conversions between 8 and 16 bits and its rounding of a double to 16 bits
// (lcms2_internal.h), which are not part of its installed headers.
constexpr std::uint8_t from16To8(std::uint32_t v) {
    return static_cast<std::uint8_t>(((v * 65281u + 8388608u) >> 24) & 0xFFu);
}
int quickFloor(double value) {
    // 1.5 * 2^36: the sum keeps the value as 16.16 fixed point in its low 32 bits.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value + 68719476736.0 * 1.5);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)) >> 16;
}
std::uint16_t quickSaturateWord(double d) {
    d += 0.5;
    if (d <= 0) {
        return 0;
    }
    if (d >= 65535.0) {
        return 0xffff;
    }
    return static_cast<std::uint16_t>(quickFloor(d - 32767.0) + 32767);
}
std::int32_t toFixed14(double x) {
    return static_cast<std::int32_t>(std::floor(x * 16384.0 + 0.5));
}

// Where lcms's optimiser meets a pipeline: a plug-in of a context of our own, asked before
// lcms's own optimisations. It only takes note and declines, so lcms optimises as it always
// does and the tables stand beside its transform.
cmsBool noteMatrixShaper(cmsPipeline** lut, cmsUInt32Number, cmsUInt32Number* inputFormat,
                         cmsUInt32Number* outputFormat, cmsUInt32Number*) {
    auto* note = static_cast<std::shared_ptr<MatrixShaper>*>(
        cmsGetContextUserData(cmsGetPipelineContextID(*lut)));
    // lcms's own conditions for its 8-bit matrix-shaper, with 8 bits out as well.
    if (note == nullptr || T_CHANNELS(*inputFormat) != 3 || T_CHANNELS(*outputFormat) != 3 ||
        T_BYTES(*inputFormat) != 1 || T_BYTES(*outputFormat) != 1) {
        return FALSE;
    }
    cmsStage* curves1 = nullptr;
    cmsStage* matrix1 = nullptr;
    cmsStage* matrix2 = nullptr;
    cmsStage* curves2 = nullptr;
    cmsMAT3 m{};
    const cmsFloat64Number* offset = nullptr;
    if (cmsPipelineCheckAndRetreiveStages(*lut, 4, cmsSigCurveSetElemType, cmsSigMatrixElemType,
                                          cmsSigMatrixElemType, cmsSigCurveSetElemType, &curves1,
                                          &matrix1, &matrix2, &curves2)) {
        const auto* first = static_cast<_cmsStageMatrixData*>(cmsStageData(matrix1));
        const auto* second = static_cast<_cmsStageMatrixData*>(cmsStageData(matrix2));
        if (first->Offset != nullptr) {
            return FALSE;
        }
        cmsMAT3 a{};
        cmsMAT3 b{};
        std::memcpy(&a, second->Double, sizeof a);
        std::memcpy(&b, first->Double, sizeof b);
        _cmsMAT3per(&m, &a, &b);
        offset = second->Offset;
    } else if (cmsPipelineCheckAndRetreiveStages(*lut, 3, cmsSigCurveSetElemType,
                                                 cmsSigMatrixElemType, cmsSigCurveSetElemType,
                                                 &curves1, &matrix1, &curves2)) {
        const auto* only = static_cast<_cmsStageMatrixData*>(cmsStageData(matrix1));
        std::memcpy(&m, only->Double, sizeof m);
        offset = only->Offset;
    } else {
        return FALSE;
    }
    // An identity matrix makes lcms join the curves instead: another evaluation.
    if (_cmsMAT3isIdentity(&m) && offset == nullptr) {
        return FALSE;
    }
    const auto* in = static_cast<_cmsStageToneCurvesData*>(cmsStageData(curves1));
    const auto* out = static_cast<_cmsStageToneCurvesData*>(cmsStageData(curves2));
    if (in->nCurves != 3 || out->nCurves != 3) {
        return FALSE;
    }

    auto shaper = std::make_shared<MatrixShaper>();
    for (std::size_t c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            const auto level = static_cast<cmsFloat32Number>(i / 255.0);
            const cmsFloat32Number y = cmsEvalToneCurveFloat(in->TheCurves[c], level);
            shaper->linear[c][static_cast<std::size_t>(i)] =
                y < 131072.0 ? toFixed14(y) : 0x7fffffff;
        }
        for (int i = 0; i < 16385; ++i) {
            const auto level = static_cast<cmsFloat32Number>(i / 16384.0);
            cmsFloat32Number v = cmsEvalToneCurveFloat(out->TheCurves[c], level);
            v = v < 0 ? 0 : (v > 1.0 ? 1.0F : v);
            shaper->encode[c][static_cast<std::size_t>(i)] =
                from16To8(quickSaturateWord(v * 65535.0));
        }
        for (std::size_t j = 0; j < 3; ++j) {
            shaper->matrix[c][j] = toFixed14(m.v[c].n[j]);
        }
        shaper->offset[c] = offset == nullptr ? 0 : toFixed14(offset[c]);
    }
    // lcms sums in 32 bits; where that could overflow its result is not ours to copy.
    std::int64_t largest = 0;
    for (const auto& table : shaper->linear) {
        for (const std::int32_t v : table) {
            largest = std::max<std::int64_t>(largest, std::abs(std::int64_t{v}));
        }
    }
    for (std::size_t c = 0; c < 3; ++c) {
        std::int64_t sum = std::abs(std::int64_t{shaper->offset[c]}) + 0x2000;
        for (const std::int32_t k : shaper->matrix[c]) {
            sum += std::abs(std::int64_t{k}) * largest;
        }
        if (sum > std::numeric_limits<std::int32_t>::max()) {
            return FALSE;
        }
    }
    *note = std::move(shaper);
    return FALSE;
}

cmsPluginOptimization matrixShaperNote{
    {cmsPluginMagicNumber, LCMS_VERSION, cmsPluginOptimizationSig, nullptr}, noteMatrixShaper};
#endif

// The tables, when the build allowed them, serve only with the lcms they were built for: a newer
// shared library under the same name may round otherwise.
bool tablesInUse() {
    static const bool inUse =
        CORVALE_LCMS_TABLES != 0 && cmsGetEncodedCMMversion() == CORVALE_LCMS_TABLES;
    return inUse;
}

void* tablesPlugin() {
#if CORVALE_LCMS_TABLES
    return tablesInUse() ? &matrixShaperNote : nullptr;
#else
    return nullptr;
#endif
}

// Runs a transform over `count` pixels in slices, since lcms counts pixels in 32 bits.
void apply(void* transform, std::uint8_t* pixels, std::size_t count) {
    constexpr std::size_t slice = std::size_t{1} << 24;
    for (std::size_t first = 0; first < count; first += slice) {
        const std::size_t n = count - first < slice ? count - first : slice;
        std::uint8_t* at = pixels + first * Formats::bytesPerPixel;
        // Input and output share one buffer: lcms allows it when both layouts have the same size.
        cmsDoTransform(transform, at, at, static_cast<cmsUInt32Number>(n));
    }
}

// Below this many pixels a second thread costs more to start than it saves.
constexpr std::size_t pixelsWorthSharing = std::size_t{1} << 18;

// `convert(first pixel, count)` over all the pixels, the second half on a helper of `cores` when
// a core is free. Each pixel is converted on its own, so the bytes do not depend on the split;
// without a helper this thread does all of it.
template <class Convert>
void acrossCores(Bytes& pixels, Threads::Cores* cores, Convert convert) {
    const std::size_t count = pixels.size() / Formats::bytesPerPixel;
    std::size_t lent = cores != nullptr && count >= pixelsWorthSharing ? count / 2 : 0;
    Threads::Cores::Helper helper;
    if (lent > 0) {
        helper =
            cores->lend([&convert, at = pixels.data() + (count - lent) * Formats::bytesPerPixel,
                         lent] { convert(at, lent); });
        if (!helper.started()) {
            lent = 0;
        }
    }
    convert(pixels.data(), count - lent);
    helper.join();
}

// What a colour description asks of the pixels, worked out once: a transform (or a grey table)
// to apply, or nothing at all.
struct Conversion {
    enum class Step { none, transform, matrixShaper, grey, cmykComplement } step = Step::none;
    std::shared_ptr<void> transform; // lcms keeps a per-call copy of its cache: shareable
    std::shared_ptr<const MatrixShaper> shaper;
    std::array<std::uint8_t, 256 * 3> grey{};
};

struct ContextDelete {
    void operator()(cmsContext context) const noexcept { cmsDeleteContext(context); }
};

// A transform made in a context of our own, which must outlive it.
struct TransformInContext {
    std::shared_ptr<_cmsContext_struct> context;
    void operator()(void* transform) const noexcept { cmsDeleteTransform(transform); }
};

// The sRGB profile as lcms builds it; made afresh for every transform, since a profile object
// is not meant to be shared between threads.
Profile srgbProfile() {
    Profile srgb(cmsCreate_sRGBProfile());
    if (!srgb) {
        throw PhotoFault(PhotoFault::Kind::undecodable, Fault::notStandardRendition,
                         PhotoFault::Cause::colourSpace);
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
Conversion rgbConversion(Profile source, Formats::PixelKind kind) {
    const cmsColorSpaceSignature space = source ? cmsGetColorSpace(source.get()) : cmsSigRgbData;
    if (source && space == cmsSigGrayData && kind == Formats::PixelKind::greyAsRgba) {
        return greyConversion(source);
    }
    // A profile of another colour space than the pixels' cannot describe them; it is ignored.
    if (!source || space != cmsSigRgbData || isStandardSrgb(source.get())) {
        return {}; // no description, or the one that untagged pixels have: taken as sRGB
    }
    const Profile srgb = srgbProfile();
    // Without a context of our own the transform is lcms's alone, which converts the same.
    std::shared_ptr<MatrixShaper> noted;
    const std::shared_ptr<_cmsContext_struct> context(cmsCreateContext(tablesPlugin(), &noted),
                                                      ContextDelete{});
    // Without cmsFLAGS_COPY_ALPHA lcms never writes the alpha byte, which the in-place transform
    // then keeps as decoded; it also lets lcms take its faster 8-bit matrix-shaper path.
    std::unique_ptr<void, TransformInContext> t(cmsCreateTransformTHR(context.get(), source.get(),
                                                                      TYPE_RGBA_8, srgb.get(),
                                                                      TYPE_RGBA_8, intent, 0),
                                                TransformInContext{context});
    if (!t) {
        return {};
    }
    const std::vector<std::uint8_t> expected = throughLcms(t.get());
    if (sameColours(probeColours(), expected)) {
        return {}; // sRGB under another name: its pixels are left as they are
    }
    Conversion c;
    if (noted) {
        std::vector<std::uint8_t> ours = probeColours();
        noted->apply(ours.data(), ours.size() / Formats::bytesPerPixel);
        if (sameColours(ours, expected)) {
            c.step = Conversion::Step::matrixShaper;
            c.shaper = std::move(noted);
            return c;
        }
    }
    c.step = Conversion::Step::transform;
    c.transform = std::shared_ptr<void>(t.release(), TransformInContext{context});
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

std::shared_ptr<const Conversion> embeddedConversion(const Bytes& profile,
                                                     Formats::PixelKind kind) {
    static Conversions known;
    std::string key = digest(profile);
    key += kind == Formats::PixelKind::cmyk         ? 'c'
           : kind == Formats::PixelKind::greyAsRgba ? 'g'
                                                    : 'r';
    if (auto found = known.find(key)) {
        return found;
    }
    auto made = std::make_shared<const Conversion>(
        kind == Formats::PixelKind::cmyk ? cmykConversion(profile)
                                         : rgbConversion(openEmbedded(profile), kind));
    known.keep(std::move(key), made);
    return made;
}

// The conversion of `count` pixels where they lie.
void applyToPixels(const Conversion& c, std::uint8_t* pixels, std::size_t count) {
    switch (c.step) {
    case Conversion::Step::none:
        return;
    case Conversion::Step::transform:
        apply(c.transform.get(), pixels, count);
        return;
    case Conversion::Step::matrixShaper:
        c.shaper->apply(pixels, count);
        return;
    case Conversion::Step::grey:
        for (std::uint8_t* p = pixels; p != pixels + count * Formats::bytesPerPixel; p += 4) {
            const std::size_t v = p[0];
            p[0] = c.grey[v * 3];
            p[1] = c.grey[v * 3 + 1];
            p[2] = c.grey[v * 3 + 2];
        }
        return;
    case Conversion::Step::cmykComplement:
        // Without a usable CMYK profile, the plain complement: each ink darkens its channel and
        // black darkens all three, rounded to the nearest value.
        for (std::uint8_t* p = pixels; p != pixels + count * Formats::bytesPerPixel; p += 4) {
            const unsigned k = 255u - p[3];
            for (int ch = 0; ch < 3; ++ch) {
                p[ch] = static_cast<std::uint8_t>(((255u - p[ch]) * k + 127u) / 255u);
            }
        }
        return;
    }
}

void applyConversion(const Conversion& c, Formats::Decoded& image, Threads::Cores* cores) {
    switch (c.step) {
    case Conversion::Step::transform:
        acrossCores(image.pixels, cores,
                    [transform = c.transform.get()](std::uint8_t* first, std::size_t count) {
                        apply(transform, first, count);
                    });
        return;
    case Conversion::Step::matrixShaper:
        acrossCores(image.pixels, cores,
                    [shaper = c.shaper.get()](std::uint8_t* first, std::size_t count) {
                        shaper->apply(first, count);
                    });
        return;
    case Conversion::Step::none:
    case Conversion::Step::grey:
    case Conversion::Step::cmykComplement:
        applyToPixels(c, image.pixels.data(), image.pixels.size() / Formats::bytesPerPixel);
        return;
    }
}

// CMYK has no alpha; the fourth byte held black ink.
void makeOpaque(std::uint8_t* pixels, std::size_t count) {
    for (std::size_t i = 3; i < count * Formats::bytesPerPixel; i += 4) {
        pixels[i] = 255;
    }
}

// Nothing else can fail to make the sRGB space, so once is enough to know it can be made.
void requireSrgb() {
    static const bool srgbAvailable = Profile(cmsCreate_sRGBProfile()) != nullptr;
    if (!srgbAvailable) {
        throw PhotoFault(PhotoFault::Kind::undecodable, Fault::notStandardRendition,
                         PhotoFault::Cause::colourSpace);
    }
}

} // namespace

void convertToSrgb(Formats::Decoded& image, Threads::Cores* cores) {
    const Formats::PixelKind kind = image.kind;
    image.kind = Formats::PixelKind::rgba;
    requireSrgb();
    if (kind == Formats::PixelKind::cmyk) {
        applyConversion(*embeddedConversion(image.colour.profile, kind), image, nullptr);
        makeOpaque(image.pixels.data(), image.pixels.size() / Formats::bytesPerPixel);
        image.opaque = true;
        return;
    }
    if (image.colour.declaredSrgb) {
        return;
    }
    if (!image.colour.profile.empty()) {
        applyConversion(*embeddedConversion(image.colour.profile, kind), image, cores);
        return;
    }
    // gAMA and cHRM are a handful of numbers, cheap to turn into a profile each time.
    applyConversion(rgbConversion(fromPngChunks(image.colour), kind), image, cores);
}

struct SrgbBands::Step {
    std::shared_ptr<const Conversion> conversion;
    bool cmyk = false;
};

// The same choices as convertToSrgb, made once for the whole picture.
SrgbBands::SrgbBands(const Formats::Decoded& layout) {
    requireSrgb();
    const Formats::PixelKind kind = layout.kind;
    if (kind != Formats::PixelKind::cmyk && layout.colour.declaredSrgb) {
        return;
    }
    auto step = std::make_shared<Step>();
    step->cmyk = kind == Formats::PixelKind::cmyk;
    step->conversion =
        step->cmyk || !layout.colour.profile.empty()
            ? embeddedConversion(layout.colour.profile, kind)
            : std::make_shared<const Conversion>(rgbConversion(fromPngChunks(layout.colour), kind));
    step_ = std::move(step);
}

void SrgbBands::apply(std::uint8_t* pixels, std::size_t count) const {
    if (!step_) {
        return;
    }
    applyToPixels(*step_->conversion, pixels, count);
    if (step_->cmyk) {
        makeOpaque(pixels, count);
    }
}

} // namespace PhotoAudit::Copies

namespace PhotoAudit {

ColourTables colourTables() {
    return {Copies::tablesInUse(), CORVALE_LCMS_TABLES, LCMS_VERSION,
            static_cast<int>(cmsGetEncodedCMMversion())};
}

} // namespace PhotoAudit
