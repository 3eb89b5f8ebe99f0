/*
 * Copies a device's attribute list into the flat EnrolleeInfo structure, converting each attribute
 * by the kind of field it fills. A field whose attribute is missing keeps its earlier value, so
 * the caller decides the defaults. The text fields point into strings held by texts, which must
 * therefore live as long as info is used.
 */
#include "fill_enrollee_info.h"

#include <cstring>

#include "com/variant.h"
#include "krl_attr_codec.h"
#include "win32/text.h"

namespace {

class DeviceInfo {
public:
    explicit DeviceInfo(IKrlAttrList* list) : list_(list) {}

    // The attribute's low 16 bits, sign-extended, into `field`.
    void Low16(KrlAttr id, DWORD* field) const {
        // Sign extension shows in the unsigned field once bit 15 is set: 0x8004 becomes
        // 0xFFFF8004, while 0x0004 stays as it is.
        ComVariant value;
        LONG number = 0;
        if (Get(id, &value) && KrlVariantToLow16(value.Get(), &number)) {
            *field = static_cast<DWORD>(number);
        }
    }
    void Int32(KrlAttr id, DWORD* field) const {
        ComVariant value;
        DWORD number = 0;
        if (Get(id, &value) && KrlVariantToInt32(value.Get(), &number))
            *field = number;
    }
    void Text(KrlAttr id, const char** field, KrlTextHolder* texts) const {
        ComVariant value;
        if (!Get(id, &value) || value.Get().vt != VT_BSTR)
            return;
        const BSTR text = value.Get().bstrVal;
        // The length comes from the BSTR, and a null one counts as empty. Pointers stored by
        // earlier calls hold only while push_back leaves the existing strings in place.
        texts->push_back(Utf16ToAnsi(std::u16string_view(text ? text : u"", SysStringLen(text))));
        *field = texts->back().c_str();
    }
    // The first 16 bytes of a byte array, zero-padded; 16 zero bytes for another type.
    void Uuid(KrlAttr id, BYTE (&field)[16]) const {
        ComVariant value;
        if (!Get(id, &value))
            return;
        KrlBytes bytes;
        SafeArrayToBytes(value.Get(), &bytes);
        // Guarantees that memcpy has 16 bytes to read: an array of 6 bytes gets 10 zeros after it.
        bytes.resize(sizeof(field), 0);
        std::memcpy(field, bytes.data(), sizeof(field));
    }

private:
    bool Get(KrlAttr id, ComVariant* value) const {
        return list_->GetItem(id, value->Ptr()) == S_OK;
    }

    IKrlAttrList* list_;
};

}  // namespace

void FillEnrolleeInfo(bool registrar, IKrlAttrList* device_info, EnrolleeInfo* info,
                      KrlTextHolder* texts) {
    if (!device_info)
        return;
    const DeviceInfo list(device_info);
    list.Low16(KrlAttr_ConfigMethods, &info->ConfigMethods);
    list.Low16(KrlAttr_SelectedRegistrarConfigMethods, &info->SelectedRegistrarConfigMethods);
    list.Low16(KrlAttr_ConnectionTypeFlags, &info->ConnectionTypeFlags);
    list.Text(KrlAttr_DeviceName, &info->DeviceName, texts);
    list.Text(KrlAttr_Manufacturer, &info->Manufacturer, texts);
    list.Text(KrlAttr_ModelName, &info->ModelName, texts);
    list.Text(KrlAttr_ModelNumber, &info->ModelNumber, texts);
    list.Text(KrlAttr_SerialNumber, &info->SerialNumber, texts);
    list.Low16(KrlAttr_AuthenticationTypeFlags, &info->AuthenticationTypeFlags);
    list.Low16(KrlAttr_EncryptionTypeFlags, &info->EncryptionTypeFlags);
    list.Int32(KrlAttr_OSVersion, &info->OSVersion);
    list.Low16(KrlAttr_RFBand, &info->RFBand);
    list.Low16(KrlAttr_ConfigurationError, &info->ConfigurationError);
    // The same field holds the registrar's or the enrollee's UUID, depending on which side is
    // described.
    list.Uuid(registrar ? KrlAttr_UUID_R : KrlAttr_UUID_E, info->Uuid);
}
