// The maker's web sites that screens link to (opened in the default browser), and the address
// people write to when a policy holds one of their documents back.
export const mainSiteUrl = "https://quorvane.ai";
export const docsSiteUrl = "https://docs.quorvane.ai";
export const platformSiteUrl = "https://platform.quorvane.ai";
export const supportEmail = "support@quorvane.ai";
