// A person's picture, or their initial on colours that follow from their name. The picture's
// address comes from the account service as any author's profile holds it: only an address the
// page's image rules take is drawn, anything else shows the initial.
import { safeImageSrc } from "../../editor/safeAddresses";
import { avatarColors } from "../../lib/people/avatarColors";
import { displayName, initialOf, shownName, type Person } from "../../lib/people/displayName";

export interface AvatarProps {
  person: Person | null | undefined;
  size?: number;
  ringColor?: string;
  /** The tooltip; defaults to the display name (cut as names are shown), "" means none. */
  title?: string;
}

export function Avatar({ person, size = 28, ringColor, title }: AvatarProps) {
  const name = displayName(person, "?");
  const tooltip = (title ?? shownName(name)) || undefined;
  const ring = ringColor ? { boxShadow: `0 0 0 2px #fff, 0 0 0 4px ${ringColor}` } : {};
  const picture = safeImageSrc(person?.profileImage);
  if (picture !== null) {
    return (
      <img
        src={picture}
        alt=""
        title={tooltip}
        referrerPolicy="no-referrer"
        width={size}
        height={size}
        className="shrink-0 rounded-full object-cover"
        style={{ width: size, height: size, ...ring }}
      />
    );
  }
  const { background, foreground } = avatarColors(name);
  return (
    <span
      title={tooltip}
      className="inline-flex shrink-0 items-center justify-center rounded-full font-bold select-none"
      style={{
        width: size,
        height: size,
        fontSize: Math.round(size * 0.42),
        background,
        color: foreground,
        ...ring,
      }}
    >
      {initialOf(name)}
    </span>
  );
}
