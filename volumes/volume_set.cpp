// A package opened from the volume files given.
#include "volumes/volumes.h"

VolumeSet::VolumeSet(std::unique_ptr<PkgHost> inner) : host_(std::move(inner), &volumes_) {}

VolumeSet::~VolumeSet() { PkgClose(context_); }

bool VolumeSet::Open(const std::vector<std::string>& given, bool salvage) {
    if (given.empty() || context_ != nullptr) return false;
    host_.SetSalvage(salvage);
    // A first volume in a floppy image names the package as IMAGE:NAME.
    std::vector<std::string> operands = given;
    if (!host_.NameFirstVolume(&operands.front())) return false;
    const std::string& package = operands.front();
    std::string full;
    if (!host_.FullPath(package.c_str(), &full)) full = package;
    const auto readHeader = [this](const std::string& file, PkgVolumeHeader* header) {
        return host_.ReadVolumeHeader(file, header);
    };
    if (!volumes_.SetReading(full, operands, readHeader, salvage)) return false;
    context_ = PkgOpen(&host_, nullptr, package.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2);
    if (context_ == nullptr) return false;
    volumes_.Attach(context_);
    return true;
}
