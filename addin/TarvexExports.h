#pragma once
// The flat export surface of libtarvex.so, as a workbook's macros bind it by name. Texts are
// VARIANT* (a text result clears the caller's VARIANT first and hands over a new BSTR), indexes
// int32, flags VARIANT_BOOL by value, yes/no and counts int32, Range objects IDispatch*, arrays
// SAFEARRAY** (created by the library, freed by the caller). Unregistered cells, positions outside
// a list and texts that are not strings answer 0, false or empty text; nothing throws.
// tarvex.map lists these names and keeps every other symbol local.
#include <cstdint>

#include "automation/automation.h"

#define TARVEX_EXPORT __attribute__((visibility("default")))

extern "C" {

// Rules stored at a cell and queried by cell and position.
TARVEX_EXPORT void StoreCalc(VARIANT* address, VARIANT* entry);
TARVEX_EXPORT void StoreDefSetter(VARIANT* address, VARIANT* expression);
TARVEX_EXPORT void StoreUserDefSetter(VARIANT* address, VARIANT* expression);
TARVEX_EXPORT std::int32_t NumCalcsAtCell(VARIANT* address);
TARVEX_EXPORT void AdoptCalcAtCell(VARIANT* address, std::int32_t index, VARIANT* expression);
TARVEX_EXPORT void EditCalc(VARIANT* address, std::int32_t index, VARIANT* expression);
TARVEX_EXPORT void RemoveCalcFromCell(VARIANT* address, std::int32_t index);
TARVEX_EXPORT std::int32_t NumDefSettersAtCell(VARIANT* address);
TARVEX_EXPORT void AdoptDefSetterAtCell(VARIANT* address, std::int32_t index, VARIANT* expression);
TARVEX_EXPORT void EditDefSetter(VARIANT* address, std::int32_t index, VARIANT* expression);
TARVEX_EXPORT void RemoveDefSetterFromCell(VARIANT* address, std::int32_t index);
TARVEX_EXPORT std::int32_t NumUserDefSettersAtCell(VARIANT* address);
TARVEX_EXPORT void AdoptUserDefSetterAtCell(VARIANT* address, std::int32_t index, VARIANT* expression);
TARVEX_EXPORT void EditUserDefSetter(VARIANT* address, std::int32_t index, VARIANT* expression);
TARVEX_EXPORT void RemoveUserDefSetterFromCell(VARIANT* address, std::int32_t index);
TARVEX_EXPORT std::int32_t NumImpliersAtCell(VARIANT* target);
TARVEX_EXPORT void Adopt2ImplierInNetwork(VARIANT* target, VARIANT* source, VARIANT* guess, std::int32_t index);
TARVEX_EXPORT void MakeImplier(VARIANT* target, VARIANT* source, VARIANT* guess);
TARVEX_EXPORT void EditImplySetter(VARIANT* target, std::int32_t index, VARIANT* source, VARIANT* guess);
TARVEX_EXPORT void RemoveImplierFromCell(VARIANT* target, std::int32_t index);
TARVEX_EXPORT std::int32_t NumSettersInNetwork();
TARVEX_EXPORT void Adopt2SetterAndAddressInNetwork(VARIANT* value, VARIANT* address, std::int32_t index);

// Registered cells, recalculation and the walk over the cells.
TARVEX_EXPORT void RegisterACell(VARIANT* address, IDispatch* range);
TARVEX_EXPORT void UnRegisterACell(VARIANT* address);
TARVEX_EXPORT void DeleteACell(VARIANT* address);
TARVEX_EXPORT std::int32_t IsCellInRange(VARIANT* address);
TARVEX_EXPORT VARIANT_BOOL DoesCellNeedUpdating(VARIANT* address, VARIANT* value);
TARVEX_EXPORT void ReCalculateAll();
TARVEX_EXPORT void AdoptCellContents(VARIANT* address, VARIANT* value, std::uint8_t* isSet, std::uint8_t* isCalced,
                                     std::uint8_t* isDefault);
TARVEX_EXPORT void AdoptLatestCalc(VARIANT* address, VARIANT* expression);
TARVEX_EXPORT void NextCellReset();
TARVEX_EXPORT std::int32_t AdoptNextCell(VARIANT* address);
TARVEX_EXPORT std::int32_t RefreshMap();

// Copying rules with shifted references.
TARVEX_EXPORT void PasteCells(VARIANT* source, VARIANT* destination, IDispatch* destinationRange, VARIANT* first,
                              VARIANT* second, std::int32_t move);
TARVEX_EXPORT void AdoptOffsetFormula(VARIANT* result, VARIANT* formula, VARIANT* first, VARIANT* second);

// Reports and small services.
TARVEX_EXPORT void SetReportingOn(VARIANT_BOOL on);
TARVEX_EXPORT std::int32_t IsReportingOn();
TARVEX_EXPORT std::int32_t AdoptReport(SAFEARRAY** lines);
TARVEX_EXPORT void AdoptNetworkDump(SAFEARRAY** lines);
TARVEX_EXPORT void SetPageLocked(VARIANT_BOOL locked);
TARVEX_EXPORT std::int32_t IsPageLocked();
TARVEX_EXPORT void AdoptDllVersion(VARIANT* version);
TARVEX_EXPORT std::int32_t AdoptAndChooseAFont(VARIANT* faceName, std::int32_t* size, VARIANT_BOOL* bold,
                                               VARIANT_BOOL* italic, std::int32_t* colour, VARIANT_BOOL* underline,
                                               VARIANT_BOOL* strikeOut, std::int32_t* weight);
TARVEX_EXPORT std::int32_t ChooseAColor(std::int32_t* colour);
TARVEX_EXPORT void FollowLinkToKelmworth();
TARVEX_EXPORT void DebugDllOn();
TARVEX_EXPORT HRESULT FreeBasicArray(SAFEARRAY** lines);
TARVEX_EXPORT void FreeVariantString(VARIANT* value);
TARVEX_EXPORT void Test();
}
