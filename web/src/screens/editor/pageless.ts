// The page or pageless layout choice, kept in local storage ("1" pageless, "0" pages).
import { readSetting, writeSetting } from "../../lib/storage";

export const PAGELESS_STORAGE_KEY = "docs_pageless";

export function readPageless(): boolean {
  return readSetting(PAGELESS_STORAGE_KEY) === "1";
}

export function writePageless(pageless: boolean): void {
  writeSetting(PAGELESS_STORAGE_KEY, pageless ? "1" : "0");
}
