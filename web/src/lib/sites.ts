// The maker's web sites that screens link to (opened in the default browser).
export const mainSiteUrl = "https://quorvane.ai";
export const docsSiteUrl = "https://docs.quorvane.ai";
export const platformSiteUrl = "https://platform.quorvane.ai";
