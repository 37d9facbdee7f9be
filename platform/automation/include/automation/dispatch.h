#pragma once
// IUnknown and IDispatch with the slot order callers rely on (one vtable pointer, no virtual
// destructor: objects are freed by their own Release), and the records Invoke takes.
#include <cstdint>

#include "automation/bstr.h"
#include "automation/types.h"

struct VARIANT;

inline constexpr std::uint16_t DISPATCH_METHOD = 1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr DISPID DISPID_VALUE = 0;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Arguments travel in reverse order: rgvarg[0] is the last argument.
struct DISPPARAMS {
  VARIANT* rgvarg;
  DISPID* rgdispidNamedArgs;
  std::uint32_t cArgs;
  std::uint32_t cNamedArgs;
};

// Filled by Invoke when it answers DISP_E_EXCEPTION; the caller frees the three strings.
struct EXCEPINFO {
  std::uint16_t wCode;
  std::uint16_t wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  std::uint32_t dwHelpContext;
  void* pvReserved;
  void* pfnDeferredFillIn;
  HRESULT scode;
};

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
  virtual HRESULT GetTypeInfo(std::uint32_t index, LCID locale, void** typeInfo) = 0;
  virtual HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, std::uint32_t count, LCID locale,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID member, const IID& iid, LCID locale, std::uint16_t flags,
                         DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                         std::uint32_t* argumentError) = 0;

 protected:
  ~IDispatch() = default;
};

static_assert(sizeof(DISPPARAMS) == 24);
static_assert(sizeof(EXCEPINFO) == 64);
static_assert(sizeof(IDispatch) == sizeof(void*));
