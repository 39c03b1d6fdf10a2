/*
 * Hand-laid COM vtable layouts for the Windows Runtime Bluetooth LE advertisement watcher and the
 * objects its data comes through, so code can call them through raw pointers from
 * RoActivateInstance and QueryInterface. The watcher is activated by kAdvertisementWatcherClass,
 * queried for IID_IBluetoothLEAdvertisementWatcher, given a Received handler and started. Each
 * event's args yield an advertisement, which yields a vector view of manufacturer data entries.
 * Each entry's IBuffer gives up its bytes through IBufferByteAccess. Calls go by slot position, so
 * adding, dropping or reordering a method shifts every later call onto the wrong function.
 */
#pragma once
// The few Windows.Devices.Bluetooth.Advertisement interfaces the AirPods and
// Beats driver uses, with the buffer interfaces their data comes in, which
// the MinGW-w64 headers lack. Every vtable slot up to the last one used is
// declared, in order; slots the program never calls take opaque pointers.
#include <eventtoken.h>
#include <inspectable.h>

#include <cstdint>

namespace winrt_bluetooth_advertisement {

// Windows.Storage.Streams.IBuffer.
struct IBuffer : IInspectable {
    // These three follow IInspectable's slots in the runtime's order; get_Length is reached by its
    // position, so none may move.
    virtual HRESULT STDMETHODCALLTYPE get_Capacity(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Length(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Length(UINT32 value) = 0;
};

// {905A0FEF-BC53-11DF-8C49-001E4FC686DA}: the bytes behind an IBuffer (a plain COM interface).
inline constexpr IID IID_IBufferByteAccess = {
    0x905A0FEF, 0xBC53, 0x11DF, {0x8C, 0x49, 0x00, 0x1E, 0x4F, 0xC6, 0x86, 0xDA}};
// Derives from IUnknown, not IInspectable, so Buffer is the fourth slot; it is reached from an
// IBuffer by QueryInterface with the IID above. The pointer refers to the buffer's storage; read
// only get_Length bytes of it.
struct IBufferByteAccess : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Buffer(BYTE** value) = 0;
};

// get_Data hands back a referenced IBuffer, which the caller must Release.
struct IBluetoothLEManufacturerData : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_CompanyId(UINT16* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_CompanyId(UINT16 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Data(IBuffer** value) = 0;
};

// IVectorView<BluetoothLEManufacturerData>.
struct IManufacturerDataVectorView : IInspectable {
    // Valid indices run from 0 to get_Size minus 1.
    virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IBluetoothLEManufacturerData** item) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
};

// The void* slots stand for interfaces not declared here; they only hold
// GetManufacturerDataByCompanyId at the eighth slot after IInspectable's.
struct IBluetoothLEAdvertisement : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Flags(void** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Flags(void* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LocalName(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_LocalName(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ServiceUuids(void** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ManufacturerData(void** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DataSections(void** value) = 0;
    // Returns a view holding only the entries with that company id.
    virtual HRESULT STDMETHODCALLTYPE GetManufacturerDataByCompanyId(UINT16 companyId,
                                                                     IManufacturerDataVectorView** value) = 0;
};

// {27987DDF-E596-41BE-8D43-9E6731D4A913}
inline constexpr IID IID_IBluetoothLEAdvertisementReceivedEventArgs = {
    0x27987DDF, 0xE596, 0x41BE, {0x8D, 0x43, 0x9E, 0x67, 0x31, 0xD4, 0xA9, 0x13}};
// Args reach the handler as IInspectable and must be queried with this IID before these slots are
// called.
struct IBluetoothLEAdvertisementReceivedEventArgs : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_RawSignalStrengthInDBm(INT16* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BluetoothAddress(UINT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AdvertisementType(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Timestamp(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Advertisement(IBluetoothLEAdvertisement** value) = 0;
};

// BluetoothLEAdvertisementWatcherStatus.
enum class WatcherStatus : INT32 { Created = 0, Started = 1, Stopping = 2, Stopped = 3, Aborted = 4 };

// {A6AC336F-F3D3-4297-8D6C-C81EA6623F40}
inline constexpr IID IID_IBluetoothLEAdvertisementWatcher = {
    0xA6AC336F, 0xF3D3, 0x4297, {0x8D, 0x6C, 0xC8, 0x1E, 0xA6, 0x62, 0x3F, 0x40}};
// Of these, airpods_beats.cpp calls get_Status, Start and add_Received. It starts the watcher
// again only when the status is Created, Stopped or Aborted.
struct IBluetoothLEAdvertisementWatcher : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_MinSamplingInterval(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MaxSamplingInterval(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MinOutOfRangeTimeout(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MaxOutOfRangeTimeout(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Status(WatcherStatus* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ScanningMode(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ScanningMode(INT32 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SignalStrengthFilter(void** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_SignalStrengthFilter(void* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AdvertisementFilter(void** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AdvertisementFilter(void* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Start() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    // handler: a TypedEventHandler<BluetoothLEAdvertisementWatcher, BluetoothLEAdvertisementReceivedEventArgs>.
    virtual HRESULT STDMETHODCALLTYPE add_Received(IUnknown* handler, EventRegistrationToken* token) = 0;
};

// {90EB4ECA-D465-5EA0-A61C-033C8C5ECEF2}: the Received event's handler.
inline constexpr IID IID_AdvertisementReceivedHandler = {
    0x90EB4ECA, 0xD465, 0x5EA0, {0xA6, 0x1C, 0x03, 0x3C, 0x8C, 0x5E, 0xCE, 0xF2}};
// {94EA2B94-E9CC-49E0-C0FF-EE64CA8F5B90}: an object callable on any thread.
inline constexpr IID IID_AgileObject = {
    0x94EA2B94, 0xE9CC, 0x49E0, {0xC0, 0xFF, 0xEE, 0x64, 0xCA, 0x8F, 0x5B, 0x90}};

// The handler's one method after IUnknown's: the typed delegate's Invoke.
struct IAdvertisementReceivedHandler : IUnknown {
    // Invoke follows IUnknown's three slots directly, so an implementing class declares nothing
    // before it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable* sender, IInspectable* args) = 0;
};

// Passed as an HSTRING to RoActivateInstance to create the watcher.
inline constexpr wchar_t kAdvertisementWatcherClass[] =
    L"Windows.Devices.Bluetooth.Advertisement.BluetoothLEAdvertisementWatcher";

}  // namespace winrt_bluetooth_advertisement
